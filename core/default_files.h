#pragma once

#include <string>

#include "core/log_file.h"

namespace kvt {

// The folder of the default data files shipped with the programs (reports.xml, kvt.cfg, help), with
// a trailing "/": $KVT_DEFAULTS_DIR when set, else the installed program's <p>/share/kvt, else the
// source tree's data folder compiled in as KVT_DEFAULT_DATA_DIR; empty when none is known.
std::string DefaultsFolder();

// <p>/share/kvt/ for a program installed in <p>/bin (programFolder) when that folder exists;
// empty for a program run from its build tree.
std::string InstalledDefaultsFolder(const std::string& programFolder);

// Copies defaultsFolder + name to folder + name when that file is missing and a default copy
// exists, readable and writable by the owner only. The copy appears whole or not at all, so
// another program never reads half a file. Returns true when the file exists afterwards. Throws
// TError when the copy fails.
bool EnsureDataFile(const std::string& name, const std::string& defaultsFolder = DefaultsFolder(),
                    const std::string& folder = DataFolder());

}  // namespace kvt
