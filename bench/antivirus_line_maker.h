#pragma once

#include <string>

#include "bench/generator_random.h"
#include "bench/mail_pools.h"

namespace kvt {

// One scanned attachment per line:
//   No virus found in '<file>', <message id> '<sender>' '<recipient>'
//   Virus '<name>' found in '<file>', <message id> '<sender>' '<recipient>'
// and now and then a file that could not be scanned, or a note of the scanner itself ("SYSTEM").
class TAntiVirusLineMaker {
 public:
  TAntiVirusLineMaker(const TMailPools& pools, TRandom& random) : pools_(pools), random_(random) {}

  // Replaces text with the text of one line; true for a line of the server itself.
  bool Make(std::string& text);

 private:
  const TMailPools& pools_;
  TRandom& random_;
};

}  // namespace kvt
