#include "db/summary_key_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace kvt {
namespace {

// Keys as the aggregator makes them: binary, of any length, sharing long prefixes and differing in
// one byte anywhere (also in a word's padding), with the empty key and zero bytes among them.
std::string KeyNumber(int n) {
  std::string key(std::size_t(n % 37), '\0');
  key += "T\x0a\0\0\0" "2024-03-01";
  key.push_back(char(n & 0xff));
  key += std::string(std::size_t(n % 11), 'x');
  key.push_back(char((n >> 8) & 0xff));
  return n == 0 ? std::string() : key;
}

TEST(SummaryKeyMapTest, EveryKeyKeepsItsOwnValueAndPositionThroughGrowth) {
  TSummaryKeyMap<int> map;
  std::map<std::string, int> expected;
  for (int round = 0; round < 3; ++round)
    for (int n = 0; n < 20000; ++n) {
      const std::string key = KeyNumber(n);
      map[key] += n + round;
      expected[key] += n + round;
    }
  ASSERT_EQ(map.size(), expected.size());
  for (const auto& [key, value] : map) EXPECT_EQ(value, expected.at(std::string(key))) << key.size();

  // Positions follow the order keys came in and stay put when more keys make the index grow.
  EXPECT_EQ(map.Emplace(KeyNumber(0)), std::make_pair(std::size_t(0), false));
  const auto [position, added] = map.Emplace("a new key");
  EXPECT_TRUE(added);
  EXPECT_EQ(position, expected.size());
  for (int n = 20000; n < 40000; ++n) map[KeyNumber(n)] = 1;
  EXPECT_EQ(map.Emplace("a new key"), std::make_pair(position, false));
  EXPECT_EQ(map.begin()[std::ptrdiff_t(position)].first, "a new key");
}

TEST(SummaryKeyMapTest, KeysOutliveTheBuffersTheyCameFromAndMoveWithTheMap) {
  TSummaryKeyMap<int> map;
  map.reserve(4);
  const std::string longKey(200000, 'k');  // larger than a block of key bytes
  {
    std::string buffer = "short";
    map[buffer] = 1;
    buffer = longKey;
    map[buffer] = 2;
    buffer.assign(3, 'z');
  }
  TSummaryKeyMap<int> moved = std::move(map);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved.begin()[0].first, "short");
  EXPECT_EQ(moved.begin()[1].first, longKey);
  EXPECT_EQ(moved["short"], 1);
  EXPECT_EQ(moved[longKey], 2);
}

// Keys made of small numbers, as the aggregator packs them: the day's place in the high bits,
// ids below; key 0 is a key like any other.
TEST(SummaryIdMapTest, EveryKeyKeepsItsOwnValueThroughGrowth) {
  TSummaryIdMap<long long> map;
  std::map<std::uint64_t, long long> expected;
  for (int round = 0; round < 3; ++round)
    for (std::uint64_t id = 0; id < 30000; ++id) {
      const std::uint64_t key = (id % 3) << 48 | (id % 7) << 32 | id;
      map[key] += static_cast<long long>(id) + round;
      expected[key] += static_cast<long long>(id) + round;
    }
  const auto [value, added] = map.Emplace(0);
  EXPECT_FALSE(added);
  EXPECT_EQ(*value, expected.at(0));
  ASSERT_EQ(map.size(), expected.size());
  std::size_t visited = 0;
  map.ForEach([&](std::uint64_t key, long long sum) {
    ++visited;
    EXPECT_EQ(sum, expected.at(key)) << key;
  });
  EXPECT_EQ(visited, expected.size());
}

}  // namespace
}  // namespace kvt
