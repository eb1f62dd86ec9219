/*
 * Runs one statement inside connection.Run and copies its column names and at most maxRows rows
 * into a TReportQueryResult. Any execution or fetch error becomes a TDbError worded by
 * StatementErrorText.
 */
#include "importer/report_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "db/db_error.h"
#include "db/statement_error.h"

namespace kvt {

namespace {

// The connection's own form of a query error, so a report shows one form of message.
[[noreturn]] void FailStatement(const QSqlError& error, const QString& sql) {
  throw TDbError(StatementErrorText(error, sql).toStdString());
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
      // The check runs only after next() has found a row, so cut is set only when a row beyond
      // maxRows exists: with maxRows 2 and exactly two rows, the loop ends normally and cut stays
      // false.
      if (found.result.rows.size() == maxRows) {
        found.cut = true;
        return;
      }
      QVariantList row;
      row.reserve(columnCount);
      for (int i = 0; i < columnCount; ++i) row.append(query.value(i));
      found.result.rows.push_back(std::move(row));
    }
    // A false next() can mean a failure as well as the end of the rows; this tells the two apart.
    if (query.lastError().isValid()) FailStatement(query.lastError(), sql);
  });
  return found;
}

}  // namespace kvt
