#pragma once

#include <string>

namespace kvt {

// One line of the importer's console output: written to standard output and, at level Info, to
// the activity log.
void Print(const std::string& text);

}  // namespace kvt
