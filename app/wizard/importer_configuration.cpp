/*
 * Converts an importer configuration to and from its INI-like text, and moves that text between
 * strings and files. WriteConfiguration lays out [GENERAL], [STATS] and the four SQL sections in a
 * fixed order. ReadConfiguration walks the lines while tracking the current section and applies
 * each recognised key onto an existing structure, so keys it never meets keep their values. File
 * reading and saving go through ConfigurationLines and the decode/encode pair, which report
 * whether the bytes were UTF-8 so that a file can be written back the same way.
 */
#include "app/wizard/importer_configuration.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "app/viewer/long_lines.h"
#include "core/kvt_error.h"
#include "db/sql_dialect.h"
#include "reports/list_file_text.h"

namespace kvt {

namespace {

// Indexed by log type; the order must match kSqlSections and the logTypes arrays, since writing
// and reading pair them by index.
const char* const kLogTypeWords[kLogTypeCount] = {"SMTP", "POP3", "AS", "AV"};
const char* const kSqlSections[kLogTypeCount] = {"[SQLBEFOREDELETESMTP]", "[SQLBEFOREDELETEPOP3]",
                                                 "[SQLBEFOREDELETEAS]", "[SQLBEFOREDELETEAV]"};

QString YesNo(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Each chosen type's word followed by a blank: with SMTP and AV on this gives "SMTP AV " with a
// trailing blank, and with all off it gives "".
QString LogTypeWords(const std::array<bool, kLogTypeCount>& types) {
  QString words;
  for (int type = 0; type < kLogTypeCount; ++type)
    if (types[std::size_t(type)]) words += QLatin1String(kLogTypeWords[type]) + QLatin1Char(' ');
  return words;
}

// Each type exactly when its word occurs in the value (case-sensitive).
void ReadLogTypeWords(const QString& value, std::array<bool, kLogTypeCount>& types) {
  // A substring search, so "SMTP AV" turns SMTP and AV on and POP3 and AS off, while a lower-case
  // "smtp" turns nothing on.
  for (int type = 0; type < kLogTypeCount; ++type)
    types[std::size_t(type)] = value.contains(QLatin1String(kLogTypeWords[type]));
}

// Case-insensitive: "yes", "Y", "true" and "1" are on; an empty value or any other word, such as
// "on", is off.
bool IsYes(const QString& value) {
  const QString upper = value.toUpper();
  return upper == "YES" || upper == "1" || upper == "TRUE" || upper == "Y";
}

// A decimal integer as the configuration reader accepts it; throws TError otherwise.
int IntegerValue(const QString& value) {
  // toInt parses base 10 only, so "12" gives 12 while "0x0C" or "7 days" throw, which ends
  // ReadConfiguration at that line.
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!ok) throw TError(QStringLiteral("'%1' is not a valid integer value.").arg(value).toStdString());
  return number;
}

// None covers the lines before the first header, whose keys are ignored.
enum class TSection { None, General, Stats, Sql };

}  // namespace

// An empty string after each section gives a blank separator line. fcNone writes no FILENAME key,
// and DELETEOLDERTHANDAYS and REIMPORT appear only when on, so reading the text back leaves those
// fields as they already were in the target.
QStringList WriteConfiguration(const TImporterConfiguration& c) {
  QStringList lines;
  lines << "[GENERAL]" << "DSN=" + c.dsn;
  switch (c.fileChoice) {
    case TImporterConfiguration::fcToday: lines << "FILENAME=TODAY"; break;
    case TImporterConfiguration::fcYesterday: lines << "FILENAME=YESTERDAY"; break;
    case TImporterConfiguration::fcFile: lines << "FILENAME=" + c.fileName; break;
    case TImporterConfiguration::fcNone: break;
  }
  lines << "LOGBASEDIR=" + c.baseLogDirectory << "IMPORTDETAILS=" + YesNo(c.importLogDetails)
        << "LOGTYPES=" + LogTypeWords(c.logTypes) << "READORLIXSETTINGS=" + YesNo(c.readOrlixSettings)
        << "USELOGSPANNAMES=" + YesNo(c.useSpanLogFilenames);
  if (c.deleteDaysOlderThan) lines << "DELETEOLDERTHANDAYS=" + QString::number(c.deleteDaysOlderThanDays);
  lines << "EMPTYTABLES=" + YesNo(c.emptyTableBeforeImport);
  if (c.reimport) lines << "REIMPORT=YES";
  lines << "SQLSYNTAX=" + SQLSyntaxToStr(c.sqlSyntax) << "";
  lines << "[STATS]" << "HOST=" + c.host << "PORT=" + QString::number(c.port) << "MAILTO=" + c.mailTo
        << "MAILFROM=" + c.mailFrom << "LOGTYPES=" + LogTypeWords(c.reportLogTypes) << "";
  // All four SQL sections are written even when empty, each header followed by its lines verbatim.
  for (int type = 0; type < kLogTypeCount; ++type)
    lines << kSqlSections[type] << c.sqlBeforeDelete[std::size_t(type)] << "";
  return lines;
}

void ReadConfiguration(const QStringList& lines, TImporterConfiguration& c) {
  TSection section = TSection::None;
  int sqlType = 0;
  try {
    for (const QString& line : lines) {
      // The key is the text before the first '=' (or the whole line), trimmed and upper-cased, so
      // "dsn = x" and "DSN=x" match alike and section headers match in any case.
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toUpper();
      // Blank lines and ';' comments are skipped in every section, SQL ones included, so blank
      // lines inside a SQL block are lost on a round trip.
      if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) continue;
      if (key == "[GENERAL]") {
        section = TSection::General;
        continue;
      }
      if (key == "[STATS]") {
        section = TSection::Stats;
        continue;
      }
      bool sqlHeader = false;
      for (int type = 0; type < kLogTypeCount; ++type)
        if (key == kSqlSections[type]) {
          section = TSection::Sql;
          sqlType = type;
          // The header empties that SQL block, so the lines read after it replace what the
          // structure held instead of adding to it.
          c.sqlBeforeDelete[std::size_t(type)].clear();
          sqlHeader = true;
        }
      if (sqlHeader) continue;
      const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
      switch (section) {
        case TSection::None: break;
        // SQL lines are stored whole, '=' and blanks included; a line reading "[STATS]" or
        // "[GENERAL]" still switches section.
        case TSection::Sql: c.sqlBeforeDelete[std::size_t(sqlType)] << line; break;
        case TSection::General:
          if (key == "DSN") {
            c.dsn = value;
          } else if (key == "FILENAME") {
            // Compared case-sensitively: "today" is taken as a file named "today".
            if (value == "TODAY") {
              c.fileChoice = TImporterConfiguration::fcToday;
            } else if (value == "YESTERDAY") {
              c.fileChoice = TImporterConfiguration::fcYesterday;
            } else {
              c.fileChoice = TImporterConfiguration::fcFile;
              c.fileName = value;
            }
          } else if (key == "LOGBASEDIR") {
            // An empty value keeps the previous folder; any other gets a trailing '/', so
            // "/var/log" becomes "/var/log/".
            if (!value.trimmed().isEmpty())
              c.baseLogDirectory = value.endsWith(QLatin1Char('/')) ? value : value + QLatin1Char('/');
          } else if (key == "IMPORTDETAILS") {
            c.importLogDetails = IsYes(value);
          } else if (key == "READORLIXSETTINGS") {
            c.readOrlixSettings = IsYes(value);
          } else if (key == "USELOGSPANNAMES") {
            c.useSpanLogFilenames = IsYes(value);
          } else if (key == "EMPTYTABLES") {
            c.emptyTableBeforeImport = IsYes(value);
          } else if (key == "REIMPORT") {
            c.reimport = IsYes(value);
          } else if (key == "LOGTYPES") {
            ReadLogTypeWords(value, c.logTypes);
          } else if (key == "DELETEOLDERTHANDAYS") {
            // The key's presence alone turns deletion on, and the flag is already set when a bad
            // day count stops reading.
            c.deleteDaysOlderThan = true;
            c.deleteDaysOlderThanDays = IntegerValue(value);
          } else if (key == "SQLSYNTAX") {
            c.sqlSyntax = strToSQLSyntax(value);
          }
          break;
        case TSection::Stats:
          if (key == "HOST") {
            c.host = value;
          } else if (key == "MAILTO") {
            c.mailTo = value;
          } else if (key == "MAILFROM") {
            c.mailFrom = value;
          } else if (key == "PORT") {
            c.port = IntegerValue(value);
          } else if (key == "LOGTYPES") {
            ReadLogTypeWords(value, c.reportLogTypes);
          }
          break;
      }
    }
  } catch (const std::exception&) {
    // Reading ends silently at the failing line; what was read stays applied.
  }
}

QStringList ConfigurationLines(const QString& text) {
  // "\r\n" is tried before "\n" and "\r", so a CR LF splits once instead of leaving an empty line
  // between. For example, "a\r\nb\n" gives ["a","b"], and an empty text gives an empty list.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(lineEnd);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QString DecodeConfigurationText(const QByteArray& bytes, TConfigurationEncoding* encoding) {
  *encoding = bytes.isValidUtf8() ? TConfigurationEncoding::Utf8 : TConfigurationEncoding::Latin1;
  return DecodeUserText(bytes);
}

QByteArray EncodeConfigurationText(const QString& text, TConfigurationEncoding encoding) {
  const QByteArray utf8 = text.toUtf8();
  return encoding == TConfigurationEncoding::Utf8 ? utf8 : FileBytesOf(utf8, false);
}

TConfigurationEncoding ReadConfigurationFile(const QString& fileName, TImporterConfiguration& configuration) {
  TConfigurationEncoding encoding = TConfigurationEncoding::Utf8;
  QFile file(fileName);
  // An unreadable file leaves configuration untouched and reports UTF-8.
  if (!file.open(QIODevice::ReadOnly)) return encoding;
  ReadConfiguration(ConfigurationLines(DecodeConfigurationText(file.readAll(), &encoding)), configuration);
  return encoding;
}

void SaveConfigurationText(const QString& fileName, const QStringList& lines, TConfigurationEncoding encoding) {
  QSaveFile file(fileName);
  QByteArray bytes;
  // Each line is encoded on its own and ends with CR LF, the last line included.
  for (const QString& line : lines) bytes += EncodeConfigurationText(line, encoding) + "\r\n";
  // QSaveFile writes to a temporary file that replaces fileName only on commit. The && chain stops
  // at the first failing step, so a failed open, permission change or short write never reaches
  // commit and the old file stays as it was.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       file.write(bytes) == bytes.size() && file.commit();
  if (!written)
    throw TError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
}

}  // namespace kvt
