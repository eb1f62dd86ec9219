#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kvt {

// The random choices of the log generator. Numbers are derived from the engine's output by hand
// rather than with the std distributions, whose results differ between standard libraries: one
// seed must give the same bytes on every build.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t Next() { return engine_(); }
  // 0 .. n-1 for n > 0.
  std::uint32_t Below(std::uint32_t n) { return std::uint32_t(((engine_() >> 32) * n) >> 32); }
  // lo .. hi, both included.
  int Between(int lo, int hi) { return lo + int(Below(std::uint32_t(hi - lo + 1))); }
  double Unit() { return double(engine_() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // An index that favours the front of a list: a few senders, hosts and viruses dominate real
  // traffic while the tail still shows up now and then.
  std::uint32_t Skewed(std::uint32_t n) { return Below(Below(n) + 1); }

  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(std::uint32_t(items.size()))];
  }
  template <class T>
  const T& PickSkewed(const std::vector<T>& items) {
    return items[Skewed(std::uint32_t(items.size()))];
  }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(std::uint32_t(N))];
  }

 private:
  std::mt19937_64 engine_;
};

// A seed for an independent stream (one per log type, the pools, the malformed lines), so that
// changing the size of one log leaves the bytes of the others as they were (splitmix64).
inline std::uint64_t DeriveSeed(std::uint64_t seed, std::uint64_t stream) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (stream + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace kvt
