#pragma once

#include <string>
#include <vector>

namespace kvt {

// Names of every entry of a zip archive, in archive order (folders included, as "dir/").
// Throws TError with the zip reader's message when the archive cannot be read.
std::vector<std::string> ListZipEntries(const std::string& archive);

// The entries whose extension is exactly ".log" in lower case, in archive order: the daily logs
// a user may choose to import from a ".zip" archive. Throws as ListZipEntries.
std::vector<std::string> ListArchiveLogs(const std::string& archive);

}  // namespace kvt
