/*
 * Finds which days have mail server log files on disk and reads the day out of a log file's name.
 * ScanLogFolder clears the per-type lists and then scans the base folder for SMTP and POP3 names
 * and the antispam and antivirus subfolders for dated names. Both scans go through LogNames, which
 * keeps files ending in .log or .logz, and TryReadDay, which needs eight leading digits that make
 * a real date. TryReadLogFileDay and ReadLogFileDay apply the same date rule to a single chosen
 * file.
 */
#include "app/import/log_folder_scan.h"

#include <QDir>
#include <QFileInfo>

#include "core/kvt_error.h"

namespace kvt {

namespace {

// Eight decimal digits yyyymmdd forming a real date.
bool TryReadDay(const QString& text, TDay& day) {
  // Only the first eight characters are checked, so in 20070131-01 the span suffix is ignored;
  // TryEncodeDate rejects impossible dates such as 20070231.
  if (text.size() < 8) return false;
  for (int i = 0; i < 8; ++i)
    if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return false;
  return TryEncodeDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt(), day);
}

// The file names of folder with the extension ".log" or ".logz" (exact case), without it.
QStringList LogNames(const QString& folder) {
  QStringList names;
  const QDir dir(folder);
  if (!dir.exists()) return names;
  // QDir::Files lists regular files only, while Hidden and System let such files count as well.
  for (const QString& fileName : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    // The last dot decides the extension: s20070131-00.log gives the name s20070131-00, and
    // s20070131.log.bak is skipped because its extension is .bak.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) continue;
    const QString extension = fileName.mid(dot);
    if (extension != QLatin1String(".log") && extension != QLatin1String(".logz")) continue;
    const QString name = fileName.left(dot).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) continue;
    names.append(name);
  }
  return names;
}

void ScanServerFolder(const QString& folder, TLogDayLists& present) {
  for (const QString& name : LogNames(folder)) {
    // A usable name needs the prefix letter plus eight digits, so names of eight characters or
    // fewer are skipped.
    if (name.size() <= 8) continue;
    const QChar prefix = name.at(0);
    TLogType logType;
    if (prefix == QLatin1Char('p'))
      logType = ltPOP3;
    else if (prefix == QLatin1Char('s'))
      logType = ltSMTP;
    else
      continue;
    TDay day;
    if (TryReadDay(name.mid(1), day)) present[logType].Add(day);
  }
}

void ScanTypeFolder(const QString& folder, TDayList& present) {
  for (const QString& name : LogNames(folder)) {
    // Only names starting with 2 are tried, which limits the anti-spam and anti-virus scan to
    // years 2000 to 2999.
    if (name.size() <= 7 || name.at(0) != QLatin1Char('2')) continue;
    TDay day;
    if (TryReadDay(name, day)) present.Add(day);
  }
}

}  // namespace

void ScanLogFolder(const QString& baseLogDir, TLogDayLists& present) {
  // Clearing happens before the folder check, so an invalid folder still leaves every list empty
  // instead of keeping stale days.
  for (TDayList& list : present) list.Clear();
  if (baseLogDir.trimmed().isEmpty() || !QFileInfo(baseLogDir).isDir()) return;
  // The absolute path with a trailing slash lets the subfolder names be appended directly.
  const QString base = QDir(baseLogDir).absolutePath() + QLatin1Char('/');
  ScanServerFolder(base, present);
  ScanTypeFolder(base + QStringLiteral("antispam"), present[ltAntiSpam]);
  ScanTypeFolder(base + QStringLiteral("antivirus"), present[ltAntiVirus]);
}

bool TryReadLogFileDay(const QString& fileName, TDay& day) {
  QString name = QFileInfo(fileName).fileName();
  if (name.isEmpty()) return false;
  // A leading letter is dropped: p20070131.log becomes 20070131.log and reads as 31 January 2007,
  // whereas a name that starts with two letters fails.
  if (!name.at(0).isDigit()) name.remove(0, 1);
  return TryReadDay(name, day);
}

TDay ReadLogFileDay(const QString& fileName) {
  if (QFileInfo(fileName).fileName().isEmpty()) throw TError("Invalid log filename.");
  TDay day;
  if (!TryReadLogFileDay(fileName, day))
    throw TConversionError(
        ("'" + QFileInfo(fileName).fileName() + "' does not start with a valid date").toStdString());
  return day;
}

}  // namespace kvt
