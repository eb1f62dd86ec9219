#pragma once

#include <chrono>
#include <memory>

#include "db/connection.h"

namespace kvt {

// A connection shared by the requests of one owner (a window and its TQueryTasks). Whoever drops
// the last reference never waits: the connection finishes its queued jobs and closes on its own
// thread, and is then deleted by a background thread (never the caller's, never its own).
std::shared_ptr<Connection> NewSharedConnection();
// A connection owned elsewhere (the application's main connection) for requests: not deleted.
std::shared_ptr<Connection> BorrowConnection(Connection& connection);

// Waits until the shared connections released so far have closed, at most timeout; false when
// some are still busy (quitting then leaves them to the end of the process).
bool WaitForReleasedConnections(std::chrono::milliseconds timeout);

}  // namespace kvt
