#pragma once

#include <QString>

namespace kvt {

// A statement that counts the rows of a free SELECT ("SELECT COUNT(*) FROM (<sql>) kvt_rows");
// "" for any other statement, whose rows are not counted. Any thread.
QString RowCountStatement(const QString& sql);

}  // namespace kvt
