#pragma once

#include <string>

#include "core/log_file.h"

namespace kvt {

// The folder of the default data files shipped with the programs (reports.xml, kvt.cfg), with a
// trailing "/": $KVT_DEFAULTS_DIR when set, else the folder compiled in as KVT_DEFAULT_DATA_DIR;
// empty when neither is known.
std::string DefaultsFolder();

// Copies defaultsFolder + name to folder + name when that file is missing and a default copy
// exists, readable and writable by the owner only. The copy appears whole or not at all, so
// another program never reads half a file. Returns true when the file exists afterwards. Throws
// TError when the copy fails.
bool EnsureDataFile(const std::string& name, const std::string& defaultsFolder = DefaultsFolder(),
                    const std::string& folder = DataFolder());

}  // namespace kvt
