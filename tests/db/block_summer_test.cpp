#include "db/block_summer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kvt {
namespace {

std::shared_ptr<const TRowBlock> Block() { return std::make_shared<TRowBlock>(ssSQLite); }

// Blocks are added up oldest first, one at a time, by whichever thread asks.
TEST(BlockSummerTest, AddsUpEachBlockOnceOldestFirst) {
  std::vector<const TRowBlock*> added;
  TBlockSummer sums([&](const TRowBlock& block) { added.push_back(&block); });
  const auto first = Block(), second = Block();
  sums.Add(first);
  sums.Add(second);
  EXPECT_EQ(sums.Waiting(), 2u);
  EXPECT_TRUE(sums.SumOne());
  std::thread([&] { EXPECT_TRUE(sums.SumOne()); }).join();
  EXPECT_FALSE(sums.SumOne());
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], first.get());
  EXPECT_EQ(added[1], second.get());
}

// Close waits for a block another thread is adding up, and no block is added up after it: the
// caller reads the sums next.
TEST(BlockSummerTest, CloseWaitsForTheBlockBeingAddedUpAndEndsTheRest) {
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> added{0};
  TBlockSummer sums([&](const TRowBlock&) {
    if (added == 0) {
      started.set_value();
      released.wait();
    }
    ++added;
  });
  sums.Add(Block());
  sums.Add(Block());
  std::thread adder([&] { sums.SumOne(); });
  started.get_future().wait();

  std::atomic<bool> closed{false};
  std::thread closer([&] {
    sums.Close();
    closed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed);  // the first block is still being added up
  release.set_value();
  closer.join();
  adder.join();
  EXPECT_EQ(added, 1);
  EXPECT_FALSE(sums.SumOne());
  EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace kvt
