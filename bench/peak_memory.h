#pragma once

#include <sys/resource.h>

namespace kvt::bench {

// The process's peak resident memory so far (what /proc calls VmHWM), in KiB.
inline long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace kvt::bench
