#pragma once

#include <QString>

class QSqlError;

namespace kvt {

// Drivers may quote a long piece of the statement, with the reason before or after it: past 500
// characters both ends stay.
QString CutErrorText(const QString& text);
// A statement for a message, trimmed and cut to 200 characters (a MySQL batch is a million).
QString StatementForMessage(const QString& sql);
// The driver's text of an error, cut as above ("Unknown database error." when it has none).
QString DriverErrorText(const QSqlError& error);
// The one message of a failed statement: the driver's text, "\nSQL: ", the statement.
QString StatementErrorText(const QSqlError& error, const QString& sql);

}  // namespace kvt
