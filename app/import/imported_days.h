#pragma once

#include <QString>
#include <array>

#include "app/import/day_list.h"

namespace kvt {

class Connection;

// The days of year already in each log table for the server (any server when serverName is
// empty). The lists are cleared first. Returns "" or the message of the first failing query;
// the lists then hold what was read before it.
QString LoadImportedDays(Connection& connection, int year, const QString& serverName, TLogDayLists& imported);

// "SELECT Count(*) FROM <table>" for smtp, pop3, antispam and antivirus; a table whose count
// fails counts 0.
std::array<long long, kLogTypeCount> CountLogRows(Connection& connection);

}  // namespace kvt
