#include "db/shared_connection.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kvt {

namespace {

// Deletes released connections one after the other on a thread of its own. Never destroyed: a
// connection still busy when the process ends must not hold its exit.
class TConnectionReaper {
 public:
  static TConnectionReaper& instance() {
    static auto* reaper = new TConnectionReaper;
    return *reaper;
  }

  void created() {
    std::lock_guard lock(mutex_);
    ++alive_;
  }

  void release(Connection* connection) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(connection);
    }
    wake_.notify_all();
  }

  bool waitUntilNoneAlive(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return alive_ == 0; });
  }

 private:
  TConnectionReaper() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    for (;;) {
      Connection* connection = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        connection = queue_.front();
        queue_.pop_front();
      }
      delete connection;  // its queued jobs run, the database closes on the connection's thread
      {
        std::lock_guard lock(mutex_);
        --alive_;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Connection*> queue_;
  int alive_ = 0;  // created and not yet deleted
};

}  // namespace

std::shared_ptr<Connection> NewSharedConnection() {
  TConnectionReaper::instance().created();
  return std::shared_ptr<Connection>(new Connection, [](Connection* connection) {
    TConnectionReaper::instance().release(connection);
  });
}

std::shared_ptr<Connection> BorrowConnection(Connection& connection) {
  return std::shared_ptr<Connection>(&connection, [](Connection*) {});
}

bool WaitForSharedConnectionsClosed(std::chrono::milliseconds timeout) {
  return TConnectionReaper::instance().waitUntilNoneAlive(timeout);
}

}  // namespace kvt
