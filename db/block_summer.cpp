/*
 * Queues shared, read-only blocks under lock_ and feeds them one at a time to add_ under adding_.
 * SumOne and Close both take adding_ before lock_, so the two mutexes never deadlock. SumNow skips
 * the queue but still waits its turn on adding_.
 */
#include "db/block_summer.h"

namespace kvt {

TBlockSummer::TBlockSummer(std::function<void(const TRowBlock& block)> add) : add_(std::move(add)) {}

void TBlockSummer::Add(std::shared_ptr<const TRowBlock> block) {
  std::lock_guard<std::mutex> guard(lock_);
  blocks_.push_back(std::move(block));
}

void TBlockSummer::SumNow(const TRowBlock& block) {
  std::lock_guard<std::mutex> adding(adding_);
  add_(block);
}

std::size_t TBlockSummer::Waiting() {
  std::lock_guard<std::mutex> guard(lock_);
  return blocks_.size();
}

bool TBlockSummer::SumOne() {
  // Taken with adding_ held, so that Close cannot slip between taking a block and adding it up.
  std::lock_guard<std::mutex> adding(adding_);
  std::shared_ptr<const TRowBlock> block;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_ || blocks_.empty()) return false;
    block = std::move(blocks_.front());
    blocks_.pop_front();
  }
  add_(*block);
  return true;
}

// Taking adding_ first waits out an add_ in progress, so a SumOne that already took its block
// finishes before closed_ is set.
void TBlockSummer::Close() {
  std::lock_guard<std::mutex> adding(adding_);
  std::lock_guard<std::mutex> guard(lock_);
  closed_ = true;
}

}  // namespace kvt
