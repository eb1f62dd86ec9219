#pragma once

#include <string>

namespace kvt {

class TLogAnalyzer;

// The system's temporary folder with a trailing "/" ($TMPDIR, else /tmp). Throws
// "Temp path is too long." beyond 260 characters.
std::string TempDirectory();

// Extracts the named entry of a zip archive into the temporary folder and returns its path.
// Throws TError with the zip reader's message when the archive or entry cannot be read.
std::string ExtractArchiveEntry(const std::string& archive, const std::string& entry);

// Analyzes fileName from its archive fileName + "z" (the entry is the plain file name). The
// unpacked copy is deleted whether or not the analysis succeeds. A cancelled analysis raises
// "Import process cancelled by user.".
void ImportArchived(TLogAnalyzer& analyzer, const std::string& fileName);

}  // namespace kvt
