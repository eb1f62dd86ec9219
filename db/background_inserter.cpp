#include "db/background_inserter.h"

#include <QByteArray>
#include <functional>

#include "core/log_text_codec.h"
#include "db/connection.h"
#include "db/utf8_text.h"

namespace kvt {

namespace {

constexpr std::size_t kMaxQueuedBlocks = 2;

// Replaces the raw lines at logColumns of rows[from, to) by their stored form.
void encodeLogColumns(std::vector<QVariantList>& rows, const std::vector<int>& logColumns, std::size_t from,
                      std::size_t to) {
  thread_local TLogTextEncoder encoder;
  for (std::size_t i = from; i < to; ++i) {
    QVariantList& row = rows[i];
    for (int column : logColumns) {
      if (row[column].typeId() != QMetaType::QByteArray) continue;
      const QByteArray lines = row[column].toByteArray();
      const std::string& encoded = encoder.Encode(std::string_view(lines.constData(), size_t(lines.size())));
      row[column] = QVariant::fromValue(TUtf8Text{QByteArray(encoded.data(), qsizetype(encoded.size()))});
    }
  }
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

void TBackgroundInserter::Submit(std::vector<QVariantList> rows, std::vector<int> logColumns) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return queue_.size() < kMaxQueuedBlocks || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  queue_.push_back({std::move(rows), std::move(logColumns)});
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
    TBlock block;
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
      if (!block.logColumns.empty()) {
        const std::size_t half = block.rows.size() / 2;
        auto secondHalf = std::async(std::launch::async, encodeLogColumns, std::ref(block.rows),
                                     std::cref(block.logColumns), half, block.rows.size());
        encodeLogColumns(block.rows, block.logColumns, 0, half);
        secondHalf.get();
      }
      if (inFlight.valid()) inFlight.get();
      inFlight = connection_.InsertRowsAsync(insertSql_, std::move(block.rows));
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
