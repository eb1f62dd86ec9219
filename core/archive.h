#pragma once

#include <string>
#include <vector>

namespace kvt {

class TLogAnalyzer;

// The system's temporary folder with a trailing "/" ($TMPDIR, else /tmp). Throws TError with the
// system's message when it is not a usable folder, and "Temp path is too long." beyond 260
// characters.
std::string TempDirectory();

// Extracts the named entry of a zip archive and returns the path of the copy. The copy goes into
// a new private folder (mode 0700) inside the temporary folder, under the entry's file name: a
// fixed name in the shared temporary folder could be planted as a link by another user, and two
// imports of the same day (KVT and kvtimp) would overwrite each other's copy.
// Throws TError with the zip reader's message when the archive or entry cannot be read.
std::string ExtractArchiveEntry(const std::string& archive, const std::string& entry);
// Deletes a copy made by ExtractArchiveEntry and its private folder. Never throws.
void RemoveExtractedEntry(const std::string& path) noexcept;

// Analyzes one entry of a zip archive through an unpacked copy, which is deleted whether or not
// the analysis succeeds. Gives Analyze's result (false: cancelled).
bool AnalyzeArchiveEntry(TLogAnalyzer& analyzer, const std::string& archive, const std::string& entry);

// Analyzes fileName from its archive fileName + "z" (the entry is the plain file name). The
// unpacked copy is deleted whether or not the analysis succeeds. A cancelled analysis raises
// "Import process cancelled by user.".
void ImportArchived(TLogAnalyzer& analyzer, const std::string& fileName);

// Names of every entry of a zip archive, in archive order (folders included, as "dir/").
// Throws TError with the zip reader's message when the archive cannot be read.
std::vector<std::string> ListZipEntries(const std::string& archive);

// The entries whose extension is exactly ".log" in lower case, in archive order: the daily logs
// a user may choose to import from a ".zip" archive. Throws as ListZipEntries.
std::vector<std::string> ListArchiveLogs(const std::string& archive);

}  // namespace kvt
