#include "db/background_inserter.h"

#include <functional>

#include "core/log_text_codec.h"
#include "db/connection.h"

namespace kvt {

namespace {

constexpr std::size_t kMaxQueuedBlocks = 2;

// Encodes one part of a block; each thread keeps its encoder for every block it sees.
void encodePart(TRowBlock& block, std::size_t part) {
  thread_local TLogTextEncoder encoder;
  block.EncodeLogs(part, encoder);
}

}  // namespace

TBackgroundInserter::TBackgroundInserter(Connection& connection, QString insertSql)
    : connection_(connection), insertSql_(std::move(insertSql)), thread_([this] { run(); }) {}

TBackgroundInserter::~TBackgroundInserter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TBackgroundInserter::Submit(std::unique_ptr<TRowBlock> block) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return queue_.size() < kMaxQueuedBlocks || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  queue_.push_back(std::move(block));
  changed_.notify_all();
}

void TBackgroundInserter::Finish() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return (queue_.empty() && !busy_) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

void TBackgroundInserter::run() {
  std::shared_future<void> inFlight;
  for (;;) {
    std::unique_ptr<TRowBlock> block;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) break;  // stopping with nothing left
      block = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    changed_.notify_all();  // room in the queue

    std::exception_ptr failure;
    try {
      // Compression is the costliest step of an import with details: half of each block is
      // compressed on a second thread so both cores share it.
      if (block->HasLogs()) {
        block->SplitForEncoding(2);
        auto secondHalf = std::async(std::launch::async, encodePart, std::ref(*block), 1);
        encodePart(*block, 0);
        secondHalf.get();
      }
      if (inFlight.valid()) inFlight.get();
      inFlight = connection_.InsertBlockAsync(insertSql_, std::move(block));
    } catch (...) {
      failure = std::current_exception();
    }

    bool drain = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (failure && !failure_) failure_ = failure;
      if (failure_) queue_.clear();
      drain = queue_.empty();
    }
    // Nothing more to compress: wait for the database so Finish sees every block stored.
    if (drain && inFlight.valid()) {
      try {
        inFlight.get();
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!failure_) failure_ = std::current_exception();
      }
      inFlight = {};
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_ = false;
    }
    changed_.notify_all();
  }
  if (inFlight.valid()) inFlight.wait();
}

}  // namespace kvt
