/*
 * Waits up to 30 s for shared connections to close; on timeout it exits without running static
 * destructors.
 */
#include "tests/support/program_end.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "db/shared_connection.h"

namespace kvt::testing {

int FinishTestProgram(int result) {
  if (WaitForSharedConnectionsClosed(std::chrono::seconds(30))) return result;
  std::cerr << "A database connection was still closing 30 s after the last test." << std::endl;
  // _Exit flushes no stdio buffers, so they are flushed here.
  std::fflush(nullptr);
  std::_Exit(result);
}

}  // namespace kvt::testing
