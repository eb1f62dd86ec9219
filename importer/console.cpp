/*
 * Flushes after each line so console output appears at once, before the same text goes to the log.
 */
#include "importer/console.h"

#include <cstdio>

#include "core/log_file.h"

namespace kvt {

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  WriteLog(text, llInfo);
}

}  // namespace kvt
