#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

#include "db/row_block.h"

namespace kvt {

class Connection;
class TPartEncoder;

// The last stage of a prepared-insert import, on a thread of its own: it compresses the stored
// log texts of a block of rows (most of the cost of an import with details) and hands the block
// to the connection, so decoding, compressing and inserting run at the same time. Blocks keep
// their order; at most one block waits for the database and at most two wait to be compressed,
// so memory stays bounded and a slow database slows the caller down instead.
//
// Submit and Finish are called from one thread (the analyzer's). The first failure is kept and
// thrown by the next Submit or Finish; blocks after it are dropped.
class TBackgroundInserter {
 public:
  // idleWork, when given, runs on the inserter's thread while no block waits and the database has
  // stored the last one, a piece per call, until it returns false or a block comes.
  TBackgroundInserter(Connection& connection, QString insertSql, std::function<bool()> idleWork = {});
  ~TBackgroundInserter();
  TBackgroundInserter(const TBackgroundInserter&) = delete;
  TBackgroundInserter& operator=(const TBackgroundInserter&) = delete;

  // The block's log cells hold raw lines; they are encoded here (EncodeLogText), so no one else
  // may read a block with logs until Finish. A block without logs is only read.
  void Submit(std::shared_ptr<TRowBlock> block);
  // Whether Submit would return at once (or throw) instead of waiting for the database.
  bool HasRoom();
  // Waits until every submitted block is stored; throws the first failure.
  void Finish();

 private:
  void run();
  void throwIfFailed();

  Connection& connection_;
  const QString insertSql_;
  const std::function<bool()> idleWork_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<TRowBlock>> queue_;
  bool busy_ = false;     // a block is being compressed or handed over
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::unique_ptr<TPartEncoder> partEncoder_;
  std::thread thread_;
};

}  // namespace kvt
