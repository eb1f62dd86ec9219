#include "db/background_inserter.h"

#include "core/log_text_codec.h"
#include "db/connection.h"

namespace kvt {

namespace {

constexpr std::size_t kMaxQueuedBlocks = 2;

}  // namespace

// A second thread that encodes one part of each block while the inserter's thread encodes the
// other, keeping its encoder for the whole import (setting one up costs more than a few texts).
class TPartEncoder {
 public:
  TPartEncoder() : thread_([this] { run(); }) {}
  ~TPartEncoder() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Start(TRowBlock& block, std::size_t part) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      block_ = &block;
      part_ = part;
      failure_ = nullptr;
    }
    changed_.notify_all();
  }

  // Waits for the part started last; throws what encoding it threw.
  void Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return block_ == nullptr; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void run() {
    TLogTextEncoder encoder;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      changed_.wait(guard, [this] { return block_ != nullptr || stopping_; });
      if (!block_) return;
      guard.unlock();
      std::exception_ptr failure;
      try {
        block_->EncodeLogs(part_, encoder);
      } catch (...) {
        failure = std::current_exception();
      }
      guard.lock();
      failure_ = failure;
      block_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  TRowBlock* block_ = nullptr;
  std::size_t part_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::thread thread_;
};

TBackgroundInserter::TBackgroundInserter(Connection& connection, QString insertSql, std::function<bool()> idleWork)
    : connection_(connection),
      insertSql_(std::move(insertSql)),
      idleWork_(std::move(idleWork)),
      partEncoder_(std::make_unique<TPartEncoder>()),
      thread_([this] { run(); }) {}

TBackgroundInserter::~TBackgroundInserter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool TBackgroundInserter::HasRoom() {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_.size() < kMaxQueuedBlocks || failure_;
}

void TBackgroundInserter::Submit(std::shared_ptr<TRowBlock> block) {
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
  TLogTextEncoder encoder;
  std::shared_future<void> inFlight;
  for (;;) {
    std::shared_ptr<TRowBlock> block;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // Here the database has stored every block handed over (see drain below).
      while (idleWork_ && queue_.empty() && !stopping_ && !failure_) {
        guard.unlock();
        bool worked = false;
        try {
          worked = idleWork_();
        } catch (...) {
          guard.lock();
          failure_ = std::current_exception();
          changed_.notify_all();
          break;
        }
        guard.lock();
        if (!worked) break;
      }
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
        partEncoder_->Start(*block, 1);
        try {
          block->EncodeLogs(0, encoder);
        } catch (...) {
          partEncoder_->Wait();  // the block must outlive the other part
          throw;
        }
        partEncoder_->Wait();
        block->DropRawLogs();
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
