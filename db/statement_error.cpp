/*
 * Builds bounded, readable messages for failed SQL statements. CutErrorText and
 * StatementForMessage keep error texts and statements within fixed lengths. DriverErrorText merges
 * the two texts of a QSqlError, and StatementErrorText appends the shortened statement to that.
 */
#include "db/statement_error.h"

#include <QSqlError>

namespace kvt {

namespace {

constexpr qsizetype kStatementTextLimit = 200;
constexpr qsizetype kErrorTextLimit = 500;

}  // namespace

QString CutErrorText(const QString& text) {
  if (text.size() <= kErrorTextLimit) return text;
  // Keeps 250 characters from each end around " ... ", so a 600-character text becomes 505
  // characters.
  return text.left(kErrorTextLimit / 2) + QStringLiteral(" ... ") + text.right(kErrorTextLimit / 2);
}

QString StatementForMessage(const QString& sql) {
  const QString text = sql.trimmed();
  // A 300-character statement keeps its first 200 characters plus "...", 203 characters in all.
  return text.size() <= kStatementTextLimit ? text : text.left(kStatementTextLimit) + QStringLiteral("...");
}

QString DriverErrorText(const QSqlError& error) {
  // The database's own words first, Qt's summary after them in brackets (QSqlError::text()
  // runs the two together with a bare space).
  const QString database = error.databaseText().trimmed();
  const QString driver = error.driverText().trimmed();
  // With both texts present, for example "no such table: x" and "Unable to execute", the result is
  // "no such table: x (Unable to execute)".
  const QString text = database.isEmpty() ? driver
                       : driver.isEmpty() ? database
                                          : database + QStringLiteral(" (") + driver + QLatin1Char(')');
  return text.isEmpty() ? QStringLiteral("Unknown database error.") : CutErrorText(text);
}

QString StatementErrorText(const QSqlError& error, const QString& sql) {
  return DriverErrorText(error) + QStringLiteral("\nSQL: ") + StatementForMessage(sql);
}

}  // namespace kvt
