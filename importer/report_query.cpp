#include "importer/report_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "db/db_error.h"

namespace kvt {

namespace {

constexpr qsizetype kStatementTextLimit = 200;
constexpr qsizetype kErrorTextLimit = 500;

// The same text as the connection's own query errors, so a report shows one form of message.
[[noreturn]] void FailStatement(const QSqlError& error, const QString& sql) {
  QString text = error.text().trimmed();
  if (text.isEmpty()) text = QStringLiteral("Unknown database error.");
  if (text.size() > kErrorTextLimit)
    text = text.left(kErrorTextLimit / 2) + QStringLiteral(" ... ") + text.right(kErrorTextLimit / 2);
  QString statement = sql.trimmed();
  if (statement.size() > kStatementTextLimit)
    statement = statement.left(kStatementTextLimit) + QStringLiteral("...");
  throw TDbError((text + QStringLiteral("\nSQL: ") + statement).toStdString());
}

}  // namespace

TReportQueryResult QueryFirstRows(Connection& connection, const QString& sql, std::size_t maxRows) {
  TReportQueryResult found;
  connection.Run([&](QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) FailStatement(query.lastError(), sql);
    const QSqlRecord record = query.record();
    const int columnCount = record.count();
    for (int i = 0; i < columnCount; ++i) found.result.columns << record.fieldName(i);
    while (query.next()) {
      if (found.result.rows.size() == maxRows) {
        found.cut = true;
        return;
      }
      QVariantList row;
      row.reserve(columnCount);
      for (int i = 0; i < columnCount; ++i) row.append(query.value(i));
      found.result.rows.push_back(std::move(row));
    }
    if (query.lastError().isValid()) FailStatement(query.lastError(), sql);
  });
  return found;
}

}  // namespace kvt
