#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

#include "core/log_types.h"

namespace kvt {

// The importer configuration as the wizard's controls hold it, and its conversion to and from the
// configuration text kvtimp reads. Widget-free; any thread.
struct TImporterConfiguration {
  enum TFileChoice { fcNone, fcToday, fcYesterday, fcFile };
  // A sender address of our own for the report mail, at an internal domain.
  static constexpr const char* kDefaultSender = "kvtimp@mailserver.internal";

  // [GENERAL]
  TSQLSyntax sqlSyntax = ssMSAccess;
  QString dsn;
  TFileChoice fileChoice = fcYesterday;
  QString fileName;
  QString baseLogDirectory;
  std::array<bool, kLogTypeCount> logTypes{true, true, true, true};  // by TLogType
  bool importLogDetails = true;
  bool useSpanLogFilenames = false;
  bool readOrlixSettings = false;
  bool deleteDaysOlderThan = true;
  int deleteDaysOlderThanDays = 7;
  bool emptyTableBeforeImport = false;
  bool reimport = false;  // "REIMPORT=YES", written only when on
  // [STATS]
  QString host = "127.0.0.1";
  int port = 25;
  QString mailTo;
  QString mailFrom = kDefaultSender;
  std::array<bool, kLogTypeCount> reportLogTypes{false, false, false, false};
  // [SQLBEFOREDELETESMTP|POP3|AS|AV], by TLogType
  std::array<QStringList, kLogTypeCount> sqlBeforeDelete;
};

// The configuration text, line by line (the caller joins the lines with CR LF). Throws TError
// for a SQL syntax that has no name.
QStringList WriteConfiguration(const TImporterConfiguration& configuration);

// Applies a configuration text to configuration, line by line. Keys the text does not hold leave
// their values; an SQL section header empties that section. Reading stops silently at the first
// line that fails (a bad SQLSYNTAX, a PORT or DELETEOLDERTHANDAYS that is not an integer): what
// was read before it stays applied and nothing is reported.
void ReadConfiguration(const QStringList& lines, TImporterConfiguration& configuration);
// How a configuration file's bytes stand for its text. kvtimp reads the file as bytes, so a file
// that is not UTF-8 (a path in Latin-1) is read one byte a character and written back the same
// way: its paths keep their bytes.
enum class TConfigurationEncoding { Utf8, Latin1 };
// The text of a file's bytes: UTF-8 when they are valid UTF-8, else Latin-1.
QString DecodeConfigurationText(const QByteArray& bytes, TConfigurationEncoding* encoding);
// The bytes of a text in encoding; in Latin-1 a character beyond it (typed in) goes as UTF-8.
QByteArray EncodeConfigurationText(const QString& text, TConfigurationEncoding encoding);

// The same from a file; a file that cannot be read changes nothing. Returns the file's encoding
// (UTF-8 when it cannot be read).
TConfigurationEncoding ReadConfigurationFile(const QString& fileName, TImporterConfiguration& configuration);
// Lines of a text split at CR LF, LF or CR.
QStringList ConfigurationLines(const QString& text);
// Writes lines with CR LF ends in encoding, readable by the owner only (the text holds the
// connection string). Throws TError with the file system's message.
void SaveConfigurationText(const QString& fileName, const QStringList& lines,
                           TConfigurationEncoding encoding = TConfigurationEncoding::Utf8);

}  // namespace kvt
