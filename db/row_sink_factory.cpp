/*
 * Picks the row sink for the connection's dialect; a syntax the switch does not list falls through
 * to a sink that stores nothing.
 */
#include "db/row_sink_factory.h"

#include "db/mysql_row_sink.h"
#include "db/prepared_row_sink.h"

namespace kvt {

std::unique_ptr<TRowSink> MakeRowSink(Connection& connection) {
  switch (connection.Syntax()) {
    case ssMySQL: return std::make_unique<TMySQLRowSink>(connection);
    case ssMSAccess:
    case ssMSSQLServer:
    case ssSQLite: return std::make_unique<TPreparedRowSink>(connection);
  }
  return std::make_unique<TNullRowSink>();
}

}  // namespace kvt
