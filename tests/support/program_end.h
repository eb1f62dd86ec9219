#pragma once

namespace kvt::testing {

// The end of a test program: connections that the last tests let go close on a thread of their
// own, and the program must not run its static destructors (Qt's driver registry among them)
// under them. Waits for them, then returns result; when one does not close in time, the program
// ends at once with result instead of crashing in its exit.
int FinishTestProgram(int result);

}  // namespace kvt::testing
