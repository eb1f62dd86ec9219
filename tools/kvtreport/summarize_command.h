#pragma once

#include <QDate>
#include <QString>

#include "core/log_types.h"

namespace kvt {

// kvtreport summarize: builds or rebuilds the SMTP summaries of the days from to to (invalid:
// open) on the database, the one command that writes. With progress, a line on stdout is
// rewritten after each day. Returns the closing text. Throws TError/TDbError.
QString RunSummarize(const QString& connectionString, TSQLSyntax syntax, const QDate& from, const QDate& to,
                     bool progress);

}  // namespace kvt
