#pragma once

#include <QString>
#include <cstddef>

#include "db/connection.h"

namespace kvt {

// The rows of a report query, at most a given number of them.
struct TReportQueryResult {
  TQueryResult result;
  bool cut = false;  // the query had more rows than were read
};

// Runs a read-only query on the connection's worker and reads at most maxRows rows: a report
// definition whose query returns millions of rows must not fill memory. Throws TDbError with
// the driver's message and the statement, as Connection::Query does. Any thread.
TReportQueryResult QueryFirstRows(Connection& connection, const QString& sql, std::size_t maxRows);

}  // namespace kvt
