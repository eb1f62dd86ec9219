#pragma once

#include <string>

#include "core/date_time.h"

namespace kvt {
class Connection;
}

namespace kvt::testing {

// The committed generated day (all four logs of 31 January 2007) under tests/fixtures/day/.
std::string FixtureDayFolder();
TDay FixtureDay();

// Creates the four log tables in the connection's dialect and imports the fixture day into them
// the way the importers do (lock or transaction around each analysis). Returns the rows stored.
long long ImportFixtureDay(Connection& connection, bool saveDetails);

}  // namespace kvt::testing
