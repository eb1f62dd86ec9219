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

// Waits until every shared connection has been released by its owner and its requests and has
// closed, at most timeout; false when one is still busy (quitting then leaves it to the end of the
// process). Requests finish only while the event loop of their receivers turns or the receivers
// are gone.
bool WaitForSharedConnectionsClosed(std::chrono::milliseconds timeout);

}  // namespace kvt
