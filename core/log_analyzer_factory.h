#pragma once

#include <memory>

#include "core/log_analyzer.h"

namespace kvt {

// The analyzer of a log type, storing its rows in sink. Throws TError "Invalid log type." for
// any other value.
std::unique_ptr<TLogAnalyzer> MakeLogAnalyzer(int logType, TRowSink& sink);

}  // namespace kvt
