#pragma once

#include <string>
#include <vector>

#include "importer/importer_settings.h"

namespace kvt {

// The importer's configuration file: key=value lines in the sections [GENERAL], [STATS] and
// [SQLBEFOREDELETESMTP|POP3|AS|AV]. Lines apply in file order, so a later line overrides an
// earlier one. Settings applied before a failing line stay; the caller ends the run.
class TConfigFile {
 public:
  // orlixFolder: where the mail server's settings are read from (READORLIXSETTINGS).
  TConfigFile(TImporterSettings& settings, std::string orlixFolder);

  // Loads the file (CR LF, CR or LF line ends) and applies it. Throws TError for a file that
  // cannot be read and for every error of Apply.
  void Read(const std::string& fileName);
  // Throws TError "Unknown \"<line>\" in configuration at line #<n>." (n counted from 0) for a
  // key the section does not know, "SQLSyntax: Invalid value.", the integer conversion error of
  // DELETEOLDERTHANDAYS and PORT, and the mail server's errors.
  void Apply(const std::vector<std::string>& lines);

 private:
  enum class TSection { None, General, Stats, SqlBeforeDelete };

  void applyGeneral(const std::string& key, const std::string& value, const std::string& line, int lineNo);
  void applyStats(const std::string& key, const std::string& value, const std::string& line, int lineNo);
  void readOrlixSettings();

  TImporterSettings& settings_;
  std::string orlixFolder_;
  TSection section_ = TSection::None;
  int sqlLogType_ = 0;  // the log type of the current SQL section
};

// The lines of a text file, split as the configuration reader splits them; a UTF-8 byte-order
// mark at the start is dropped.
std::vector<std::string> SplitConfigLines(const std::string& text);

// The connection string of a DSN value as UTF-8 text (the run reads it as such). The file is
// bytes: a value that is valid UTF-8 stays as it is, any other is read as Latin-1. A SQLite file
// name that is not UTF-8 (a folder "caf\xE9") becomes a "file:" URI whose escapes are its bytes,
// since the driver hands SQLite the name as UTF-8 and would otherwise open another file.
std::string ConnectionStringOfValue(const std::string& value);

// A line or value of the file as error messages quote it: passwords masked as in every other
// output, control bytes as "?", and cut after 200 characters with "...".
std::string QuotedConfigText(const std::string& text);

}  // namespace kvt
