#pragma once

#include <string>
#include <vector>

#include "importer/importer_settings.h"

namespace kvt {

// Reads the importer's arguments (without the program name) into settings. Each argument is
// tested on its own: "-f", "-s", "-c", "-emptytables" (whole), "/h", "-details" (whole), "-x",
// "-dsnfile", "-d", in this order; the first two characters select the option ("-dsnfile" its
// eight), the rest is its value. "-dsnfile<file>" reads the connection string from the file
// ("-": standard input) at once and throws TError when it cannot.
// Returns false when the usage is to be shown instead of a run: for "/h...", an unknown
// argument, or when neither a log file nor a configuration file was given.
bool ReadCommandLine(const std::vector<std::string>& args, TImporterSettings& settings);

// The lines of the usage text.
const std::vector<std::string>& UsageLines();
// Prints the usage (console and activity log).
void ShowUsage();

}  // namespace kvt
