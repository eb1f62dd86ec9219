// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: kvtimp's configuration file, as TConfigFile::Read splits and applies it.
// - Apply ends or throws TError, in time linear in the file (libFuzzer's -timeout catches the
//   rest);
// - the settings are those the file defines, line by line: in [GENERAL] and [STATS] the trimmed
//   value of the last line of each key (a DSN of other bytes than UTF-8 not compared, as it is
//   read as Latin-1 text; LOGBASEDIR with a trailing "/", the boolean keys switched
//   on by a true word, [STATS] LOGTYPES adding up), the lines of an SQL section appended; Apply
//   throws exactly at the first line the file cannot define (an unknown key, a number or an SQL
//   syntax that does not read), and the settings of the lines before it stay;
// - an error quotes the line cut to a bounded length with control bytes shown as "?"; the quote
//   of any line is its mask, and the mask, read as a connection string, shows no password value
//   however deep (read from the mask itself, not trusted to have hidden them).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kvt_error.h"
#include "core/orlix_api.h"
#include "core/text_helpers.h"
#include "db/connection_string.h"
#include "db/sql_dialect.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"
#include "importer/config_file.h"

namespace {

using kvt::fuzz::Fail;

// The longest message: a fixed text, the quoted line (200 characters and "...") and a number.
constexpr std::size_t kMaxMessage = 400;

void CheckMessage(const std::string& message) {
  if (message.size() > kMaxMessage) Fail("a message of " + std::to_string(message.size()) + " bytes");
  for (const char c : message)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("a control byte in the message: " + message);
}

// The quote of a line shows no password: it is the line's mask, which the connection string
// syntax reads without a password value, with control bytes as "?" and maybe cut short ("...").
void CheckQuoteHidesPasswords(const std::string& line) {
  const QString text = QString::fromLatin1(line.data(), qsizetype(line.size()));
  const QString masked = kvt::MaskPassword(text);
  kvt::fuzz::CheckPasswordsHidden(masked, text);
  std::string shown = masked.toLatin1().toStdString();
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  const std::string quote = kvt::QuotedConfigText(line);
  const bool cutShort = quote.ends_with("...") && quote.size() - 3 < shown.size() &&
                        shown.starts_with(std::string_view(quote).substr(0, quote.size() - 3));
  if (quote != shown && !cutShort)
    Fail("the quote \"" + quote + "\" is not the line's mask \"" + shown + "\"");
}

// What the file defines, applied line by line; where it cannot say (the mail server's settings),
// nothing is compared.
struct TDefined {
  kvt::TImporterSettings settings;
  std::optional<int> failingLine;  // the first line that cannot be applied
  bool unknownKey = false;         // that line's key is not one of its section's
  bool comparable = true;
};

std::optional<int> ConfigNumber(const std::string& value) {
  std::int64_t number = 0;
  if (!kvt::TryStrToInt(value, number) || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return int(number);
}

// The keys of [GENERAL], each applying its trimmed value; false when the value cannot be applied.
using TApplyKey = bool (*)(TDefined& defined, const std::string& value, bool on);
const std::map<std::string, TApplyKey>& GeneralKeys() {
  static const std::map<std::string, TApplyKey> keys = {
      {"DSN", [](TDefined& d, const std::string& value, bool) { d.settings.connectionString = value; return true; }},
      {"FILENAME", [](TDefined& d, const std::string& value, bool) { d.settings.logFile = value; return true; }},
      {"LOGBASEDIR",
       [](TDefined& d, const std::string& value, bool) {
         if (!value.empty()) d.settings.logBaseDir = value.ends_with('/') ? value : value + '/';
         return true;
       }},
      {"IMPORTDETAILS", [](TDefined& d, const std::string&, bool on) { d.settings.importDetails |= on; return true; }},
      {"ASYNCHRONOUSQUERYIMPORT", [](TDefined& d, const std::string&, bool on) { d.settings.asyncImport = on; return true; }},
      {"LOGTYPES", [](TDefined& d, const std::string& value, bool) { d.settings.logTypes = kvt::LogTypesIn(value); return true; }},
      {"USELOGSPANNAMES", [](TDefined& d, const std::string&, bool on) { d.settings.useLogSpanNames |= on; return true; }},
      {"EMPTYTABLES", [](TDefined& d, const std::string&, bool on) { d.settings.emptyTables |= on; return true; }},
      {"REIMPORT", [](TDefined& d, const std::string&, bool on) { d.settings.reimport |= on; return true; }},
      {"DELETEOLDERTHANDAYS",
       [](TDefined& d, const std::string& value, bool) {
         const std::optional<int> days = ConfigNumber(value);
         if (days) d.settings.deleteOlderThanDays = *days;
         return days.has_value();
       }},
      {"SQLSYNTAX",
       [](TDefined& d, const std::string& value, bool) {
         try {
           d.settings.syntax = kvt::SQLSyntaxFromName(QString::fromStdString(value));
           return true;
         } catch (const kvt::TError&) {
           return false;
         }
       }},
      // The mail server's settings come from its own files: nothing is compared after them.
      {"READORLIXSETTINGS", [](TDefined& d, const std::string&, bool on) { d.comparable = d.comparable && !on; return true; }},
  };
  return keys;
}

TDefined Define(const std::vector<std::string>& lines) {
  static const char* const kSqlSections[kvt::kLogTypeCount] = {"[SQLBEFOREDELETESMTP]", "[SQLBEFOREDELETEPOP3]",
                                                                "[SQLBEFOREDELETEAS]", "[SQLBEFOREDELETEAV]"};
  TDefined defined;
  kvt::TImporterSettings& s = defined.settings;
  std::string section;  // "", "[GENERAL]", "[STATS]" or an SQL section
  int sqlType = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t equals = line.find('=');
    const std::string key = kvt::UpperCase(kvt::Trim(std::string_view(line).substr(0, equals)));
    if (key.empty() || key.front() == ';') continue;
    bool header = key == "[GENERAL]" || key == "[STATS]";
    for (int type = 0; type < kvt::kLogTypeCount; ++type)
      if (key == kSqlSections[type]) {
        header = true;
        sqlType = type;
      }
    if (header) {
      section = key;
      continue;
    }
    const std::string value =
        equals == std::string::npos ? std::string() : std::string(kvt::Trim(std::string_view(line).substr(equals + 1)));
    const bool on = kvt::IsTrueWord(value);
    const auto fails = [&](bool unknown) {
      defined.failingLine = int(i);
      defined.unknownKey = unknown;
    };
    if (section == "[GENERAL]") {
      const auto found = GeneralKeys().find(key);
      if (found == GeneralKeys().end()) fails(true);
      else if (!found->second(defined, value, on)) fails(false);
    } else if (section == "[STATS]") {
      kvt::TReportSettings& report = s.report;
      if (key == "HOST") report.host = value;
      else if (key == "MAILTO") report.mailTo = value;
      else if (key == "MAILFROM") report.mailFrom = value;
      else if (key == "LOGTYPES") report.logTypes |= kvt::LogTypesIn(value);
      else if (key == "PORT") {
        const std::optional<int> port = ConfigNumber(value);
        if (port) report.port = *port;
        else fails(false);
      } else {
        fails(true);
      }
    } else if (!section.empty()) {
      s.sqlBeforeDelete[std::size_t(sqlType)] += line + " ";
    }
    if (defined.failingLine || !defined.comparable) break;
  }
  return defined;
}

void CompareSettings(const kvt::TImporterSettings& got, const kvt::TImporterSettings& defined) {
  const auto differs = [](const char* name, const auto& a, const auto& b) {
    if (a != b) Fail(std::string(name) + " is not what the file defines");
  };
  // A DSN of other bytes than UTF-8 is read as Latin-1 text, not kept byte for byte.
  if (QByteArray::fromStdString(defined.connectionString).isValidUtf8())
    differs("DSN", got.connectionString, defined.connectionString);
  differs("FILENAME", got.logFile, defined.logFile);
  differs("LOGBASEDIR", got.logBaseDir, defined.logBaseDir);
  differs("IMPORTDETAILS", got.importDetails, defined.importDetails);
  differs("ASYNCHRONOUSQUERYIMPORT", got.asyncImport, defined.asyncImport);
  differs("LOGTYPES", got.logTypes, defined.logTypes);
  differs("USELOGSPANNAMES", got.useLogSpanNames, defined.useLogSpanNames);
  differs("EMPTYTABLES", got.emptyTables, defined.emptyTables);
  differs("REIMPORT", got.reimport, defined.reimport);
  differs("DELETEOLDERTHANDAYS", got.deleteOlderThanDays, defined.deleteOlderThanDays);
  differs("SQLSYNTAX", got.syntax, defined.syntax);
  differs("[STATS] HOST", got.report.host, defined.report.host);
  differs("[STATS] PORT", got.report.port, defined.report.port);
  differs("[STATS] MAILTO", got.report.mailTo, defined.report.mailTo);
  differs("[STATS] MAILFROM", got.report.mailFrom, defined.report.mailFrom);
  differs("[STATS] LOGTYPES", got.report.logTypes, defined.report.logTypes);
  differs("an SQL section", got.sqlBeforeDelete, defined.sqlBeforeDelete);
}

}  // namespace

namespace kvt::fuzz {

void CheckKvtimpConfig(std::string_view bytes) {
  const std::string text(bytes);
  const std::vector<std::string> lines = kvt::SplitConfigLines(text);
  kvt::TImporterSettings settings;
  kvt::TConfigFile config(settings, kvt::fuzz::ScratchFolder().toStdString());
  std::optional<std::string> error;
  try {
    config.Apply(lines);
  } catch (const kvt::TError& thrown) {
    error = thrown.what();
    CheckMessage(*error);
  }
  for (const std::string& line : lines) CheckQuoteHidesPasswords(line);

  const TDefined defined = Define(lines);
  if (!defined.comparable) return;
  if (defined.failingLine.has_value() != error.has_value())
    Fail(error ? "Apply fails (" + *error + ") on a file it can apply"
               : "Apply takes line " + std::to_string(*defined.failingLine) + ", which it cannot apply");
  if (defined.unknownKey && error->find("at line #" + std::to_string(*defined.failingLine) + ".") == std::string::npos)
    Fail("the error \"" + *error + "\" does not name line #" + std::to_string(*defined.failingLine));
  CompareSettings(settings, defined.settings);
}

}  // namespace kvt::fuzz
