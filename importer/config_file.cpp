/*
 * Reads the importer's configuration text into TImporterSettings. Read loads the file's bytes and
 * SplitConfigLines cuts them into lines. Apply then walks those lines, keeping the current section
 * in section_ and sqlLogType_, and either hands each key=value line to applyGeneral or applyStats
 * or appends it to that section's SQL. Values stay as the file's bytes. The DSN passes through
 * ConnectionStringOfValue and integers through ConfigInteger. Their failures, like unknown keys,
 * throw with the line quoted through QuotedConfigText.
 */
#include "importer/config_file.h"

#include <QByteArray>
#include <QString>
#include <climits>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/kvt_error.h"
#include "core/orlix_api.h"
#include "core/quoted_value.h"
#include "core/text_helpers.h"
#include "db/connection_string.h"
#include "db/sql_dialect.h"
#include "importer/console.h"

namespace kvt {

namespace {

// Section names as they stand alone on their line (compared upper-cased).
constexpr const char* kSqlSectionNames[kLogTypeCount] = {"[SQLBEFOREDELETESMTP]", "[SQLBEFOREDELETEPOP3]",
                                                         "[SQLBEFOREDELETEAS]", "[SQLBEFOREDELETEAV]"};

// An empty folder stays empty rather than becoming "/", so file names joined to it stay relative;
// "logs" becomes "logs/".
std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A decimal integer that fits the setting; the platform's conversion error otherwise.
int ConfigInteger(const std::string& value) {
  // Parsed as 64 bits first so an out-of-range number is refused rather than cut: "3000000000"
  // parses but exceeds INT_MAX and throws.
  std::int64_t number = 0;
  if (!TryStrToInt(value, number) || number < INT_MIN || number > INT_MAX)
    throw TConversionError("'" + QuotedConfigText(value) + "' is not a valid integer value");
  return static_cast<int>(number);
}

[[noreturn]] void ThrowUnknown(const std::string& line, int lineNo) {
  throw TError("Unknown \"" + QuotedConfigText(line) + "\" in configuration at line #" +
               std::to_string(lineNo) + ".");
}

}  // namespace

std::string QuotedConfigText(const std::string& text) {
  // The file is ANSI text: one character per byte, as Latin-1. Quoted as every value kvtimp quotes.
  return QuotedValue(
      MaskPassword(QString::fromLatin1(text.data(), qsizetype(text.size()))).toLatin1().toStdString());
}

std::string ConnectionStringOfValue(const std::string& value) {
  const QByteArray bytes = QByteArray::fromStdString(value);
  if (bytes.isValidUtf8()) return value;
  const QString text = QString::fromLatin1(bytes);
  const QString provider = ConnectionStringValue(text, QStringLiteral("Provider"));
  const QString fileName = ConnectionStringValue(text, QStringLiteral("Data Source"));
  // Not SQLite, or no file name: the Latin-1 reading is returned as UTF-8, so each byte above 127
  // becomes two bytes.
  if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0 || fileName.isEmpty())
    return text.toStdString();
  // SQLite reads the escapes of a URI's path as bytes; "file://" before an absolute path.
  const QByteArray path = fileName.toLatin1().toPercentEncoding("/");
  const QByteArray uri = (fileName.startsWith('/') ? "file://" : "file:") + path;
  return "Provider=" + provider.toStdString() + ";Data Source=" + uri.toStdString();
}

std::vector<std::string> SplitConfigLines(const std::string& text) {
  std::vector<std::string> lines;
  // Editors that save UTF-8 may put a byte-order mark before the first section.
  const std::size_t bom = text.starts_with(kByteOrderMark) ? sizeof kByteOrderMark - 1 : 0;
  std::size_t start = bom;
  std::size_t i = bom;
  // CR, LF and CR LF each end one line: "a\r\nb\n\nc" gives "a", "b", "" and "c". A final line
  // without an end is kept, and a text ending in a line end adds no empty line.
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    ++i;
    if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TConfigFile::TConfigFile(TImporterSettings& settings, std::string orlixFolder)
    : settings_(settings), orlixFolder_(std::move(orlixFolder)) {}

void TConfigFile::Read(const std::string& fileName) {
  // Binary mode keeps the CR bytes for SplitConfigLines to see.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw TError("Cannot open file \"" + fileName + "\".");
  std::ostringstream text;
  text << in.rdbuf();
  Apply(SplitConfigLines(text.str()));
}

void TConfigFile::Apply(const std::vector<std::string>& lines) {
  // Reset so that lines before the first section header are ignored on each call.
  section_ = TSection::None;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t equals = line.find('=');
    // The key is everything before the first "=", trimmed and upper-cased, so keys and section
    // names match in any case. Blank lines and lines starting with ";" are skipped in every
    // section, the SQL sections included.
    const std::string key = UpperCase(Trim(std::string_view(line).substr(0, equals)));
    if (key.empty() || key.front() == ';') continue;

    if (key == "[GENERAL]") {
      section_ = TSection::General;
      continue;
    }
    if (key == "[STATS]") {
      section_ = TSection::Stats;
      continue;
    }
    bool sqlSection = false;
    // The index of the matching name is the log type whose SQL the following lines build.
    for (int logType = 0; logType < kLogTypeCount; ++logType) {
      if (key == kSqlSectionNames[logType]) {
        section_ = TSection::SqlBeforeDelete;
        sqlLogType_ = logType;
        sqlSection = true;
      }
    }
    if (sqlSection) continue;

    // Only the first "=" splits, so "DSN=Provider=SQLite;Data Source=x" keeps
    // "Provider=SQLite;Data Source=x" as its value; a line without "=" has an empty value.
    const std::string value = equals == std::string::npos
                                  ? std::string()
                                  : std::string(Trim(std::string_view(line).substr(equals + 1)));
    const int lineNo = static_cast<int>(i);
    switch (section_) {
      case TSection::None:
        break;  // lines before the first section are ignored
      case TSection::General:
        applyGeneral(key, value, line, lineNo);
        break;
      case TSection::Stats:
        applyStats(key, value, line, lineNo);
        break;
      case TSection::SqlBeforeDelete:
        // The untrimmed line is added plus a space, so a statement may span lines and a repeated
        // section adds to what came before.
        settings_.sqlBeforeDelete[sqlLogType_] += line + " ";
        break;
    }
  }
}

void TConfigFile::applyGeneral(const std::string& key, const std::string& value, const std::string& line,
                               int lineNo) {
  // Boolean keys only switch their setting on, except ASYNCHRONOUSQUERYIMPORT.
  if (key == "DSN") {
    settings_.connectionString = ConnectionStringOfValue(value);
  } else if (key == "FILENAME") {
    settings_.logFile = value;
  } else if (key == "LOGBASEDIR") {
    // An empty value leaves the earlier folder in place.
    if (!value.empty()) settings_.logBaseDir = WithTrailingSlash(value);
  } else if (key == "IMPORTDETAILS") {
    if (IsTrueWord(value)) settings_.importDetails = true;
  } else if (key == "ASYNCHRONOUSQUERYIMPORT") {
    settings_.asyncImport = IsTrueWord(value);
  } else if (key == "LOGTYPES") {
    // Replaces the set, unlike the report's LOGTYPES, which only adds to it.
    settings_.logTypes = LogTypesIn(value);
  } else if (key == "READORLIXSETTINGS") {
    if (IsTrueWord(value)) readOrlixSettings();
  } else if (key == "USELOGSPANNAMES") {
    if (IsTrueWord(value)) settings_.useLogSpanNames = true;
  } else if (key == "DELETEOLDERTHANDAYS") {
    settings_.deleteOlderThanDays = ConfigInteger(value);
  } else if (key == "EMPTYTABLES") {
    if (IsTrueWord(value)) settings_.emptyTables = true;
  } else if (key == "REIMPORT") {
    if (IsTrueWord(value)) settings_.reimport = true;
  } else if (key == "SQLSYNTAX") {
    settings_.syntax = SQLSyntaxFromName(QString::fromStdString(value));
  } else {
    ThrowUnknown(line, lineNo);
  }
}

void TConfigFile::applyStats(const std::string& key, const std::string& value, const std::string& line,
                             int lineNo) {
  TReportSettings& report = settings_.report;
  if (key == "HOST") {
    report.host = value;
  } else if (key == "PORT") {
    report.port = ConfigInteger(value);
  } else if (key == "MAILTO") {
    report.mailTo = value;
  } else if (key == "MAILFROM") {
    report.mailFrom = value;
  } else if (key == "LOGTYPES") {
    report.logTypes |= LogTypesIn(value);  // the report's sections only grow
  } else {
    ThrowUnknown(line, lineNo);
  }
}

void TConfigFile::readOrlixSettings() {
  Print("Reading Orlix Mail Server settings");
  const OrlixApi server(orlixFolder_);
  // Overrides any LOGBASEDIR read before this line; a later LOGBASEDIR line overrides it in turn.
  settings_.logBaseDir = WithTrailingSlash(server.GetProperty("C_System_Storage_Dir_LogPath"));
  Print("Orlix setting: LOGPATH=" + settings_.logBaseDir);
  if (IsTrueWord(server.GetProperty("C_System_Logging_General_LogRotation"))) {
    settings_.useLogSpanNames = true;
    Print("Orlix setting: Use Log Span Names=True");
  }
}

}  // namespace kvt
