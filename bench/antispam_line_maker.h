#pragma once

#include <string>

#include "bench/generator_random.h"
#include "bench/mail_pools.h"

namespace kvt {

// One decision of the spam filter per line:
//   <message id> '<recipient>' '<sender>' score <s> reason [<items>] action <action>
// with reason items BODY=, CHARSET=, BYPASS=, BAYES= and SPAMASSASSIN= (decimal commas, now and
// then a point or lower case), bw, ContentFilter, StaticFilter, ChallengeResponse, HASH and a
// few the analyzer ignores. Some lines lack the message id or the reason list; a few are the
// filter's own notes ("SYSTEM").
class TAntiSpamLineMaker {
 public:
  TAntiSpamLineMaker(const TMailPools& pools, TRandom& random) : pools_(pools), random_(random) {}

  // Replaces text with the text of one line; true for a line of the server itself.
  bool Make(std::string& text);

 private:
  void AppendDecimal(std::string& text, int hundredths, bool comma);
  void AppendReasons(std::string& text, bool spam);

  const TMailPools& pools_;
  TRandom& random_;
};

}  // namespace kvt
