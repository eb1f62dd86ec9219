#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "db/row_block.h"

namespace kvt {

// The blocks of an import waiting to be added up into its summaries, and the one aggregator they
// go to (add). Adding up costs an import wall time only where it delays the busier of its two
// threads, the analyzer's or the database's; so whichever of them would otherwise wait adds up the
// next block: the analyzer while the database has no room for its next block, the inserter's
// thread while the database has nothing to store. Blocks are only read, by the database's thread
// too, while they wait. Any thread; one block at a time goes to add.
class TBlockSummer {
 public:
  explicit TBlockSummer(std::function<void(const TRowBlock& block)> add);

  void Add(std::shared_ptr<const TRowBlock> block);
  // Adds up a block at once, for one that another thread is about to change.
  void SumNow(const TRowBlock& block);
  std::size_t Waiting();
  // Adds up the oldest waiting block; false when none waits, or after Close.
  bool SumOne();
  // No block is added up after this returns (the one being added up is finished first); the
  // caller then reads the aggregator.
  void Close();

 private:
  const std::function<void(const TRowBlock& block)> add_;
  std::mutex adding_;  // held while a block is added up, and by Close
  std::mutex lock_;    // blocks_ and closed_
  std::deque<std::shared_ptr<const TRowBlock>> blocks_;
  bool closed_ = false;
};

}  // namespace kvt
