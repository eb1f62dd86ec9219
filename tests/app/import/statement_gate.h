#pragma once

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "db/connection.h"

namespace kvt::testing {

// A statement that holds a SQLite connection's worker for as long as a test wants:
// "SELECT kvt_gate()" runs until open() (at most a minute, so a failing test ends). The
// connection is busy exactly as with a long report, without depending on the machine's speed.
class TStatementGate {
 public:
  static constexpr const char* kStatement = "SELECT kvt_gate()";

  explicit TStatementGate(Connection& connection) : connection_(connection) {
    connection_.Run([this](QSqlDatabase& db) {
      auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
      sqlite3_create_function(handle, "kvt_gate", 0, SQLITE_UTF8, this, &TStatementGate::hold, nullptr,
                              nullptr);
    });
  }
  ~TStatementGate() {
    open();
    connection_.WaitUntilIdle();  // the statement has left hold() before the gate goes
  }
  TStatementGate(const TStatementGate&) = delete;
  TStatementGate& operator=(const TStatementGate&) = delete;

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // True once the statement runs (the worker is held).
  bool entered() const { return entered_; }

 private:
  static void hold(sqlite3_context* context, int, sqlite3_value**) {
    auto* gate = static_cast<TStatementGate*>(sqlite3_user_data(context));
    gate->entered_ = true;
    std::unique_lock lock(gate->mutex_);
    gate->changed_.wait_for(lock, std::chrono::minutes(1), [gate] { return gate->open_; });
    sqlite3_result_int(context, 1);
  }

  Connection& connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
};

}  // namespace kvt::testing
