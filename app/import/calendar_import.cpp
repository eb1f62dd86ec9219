/*
 * Turns a base log folder, a log type and a day into file paths, and builds the import plan for
 * one day. Paths come from LogFileName with backslashes turned into forward slashes.
 * PresentTableMask probes those paths on disk. CalendarImportPlan combines a delete of the day's
 * rows with one step per selected type, listing either the single expected file or every span
 * file.
 */
#include "app/import/calendar_import.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/shell/data_module.h"
#include "core/log_file_name.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// The mail server names its anti-spam and anti-virus logs "antispam\<day>.log": a subfolder.
QString RelativeLogFile(TLogType logType, int spanIndex, TDay day) {
  return QString::fromStdString(LogFileName(logType, spanIndex, day))
      .replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString WithSeparator(const QString& folder) {
  // An empty folder stays empty so the relative name is used as is; otherwise exactly one '/' is
  // ensured at the end.
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

QString ExpectedLogFile(const QString& baseLogDir, TLogType logType, TDay day, bool spanNames) {
  // Without span names kSpanNone gives the plain day name; with them index 0 gives the first span
  // file.
  return WithSeparator(baseLogDir) + RelativeLogFile(logType, spanNames ? 0 : kSpanNone, day);
}

QStringList SpanLogFiles(const QString& baseLogDir, TLogType logType, TDay day) {
  // kSpanPattern yields a wildcard name, which GetFileList expands to the matching files.
  QStringList files = GetFileList(WithSeparator(baseLogDir) + RelativeLogFile(logType, kSpanPattern, day));
  // The file system's own order is arbitrary here; the spans are meant to be read in sequence.
  std::sort(files.begin(), files.end());
  return files;
}

int PresentTableMask(const QString& baseLogDir, TDay day, bool spanNames) {
  int mask = 0;
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    const QString file = ExpectedLogFile(baseLogDir, TLogType(logType), day, spanNames);
    // Bit n stands for log type n. A type also counts as present when the archived form exists,
    // which is the name with 'z' appended.
    if (QFileInfo(file).isFile() || QFileInfo(file + QLatin1Char('z')).isFile()) mask |= 1 << logType;
  }
  return mask;
}

int ConfigurationImportFlags(const TConfigurationItem& configuration) {
  return (configuration.ImportLogDetails ? kImportLogDetails : 0) |
         (configuration.UseSpanLogFilenames ? kImportSpanFileNames : 0);
}

TImportPlan CalendarImportPlan(const TConfigurationItem& configuration, bool spanNames, int tableMask,
                               TDay day) {
  TImportPlan plan;
  // Bits outside kTableMaskAll are dropped from the delete mask.
  plan.deleteTableMask = tableMask & kTableMaskAll;
  plan.deleteDay = day;
  plan.deleteServer = configuration.Name;
  // spanNames can only add the span flag; if the configuration already uses span names, a false
  // spanNames does not turn them off.
  const int flags = ConfigurationImportFlags(configuration) | (spanNames ? kImportSpanFileNames : 0);
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    if (!(tableMask & (1 << logType))) continue;
    TImportStep step;
    step.logType = TLogType(logType);
    step.flags = flags;
    step.serverName = configuration.Name;
    if (flags & kImportSpanFileNames) {
      for (const QString& file : SpanLogFiles(configuration.BaseLogDir, step.logType, day))
        step.files.push_back({file, {}, day});
    } else {
      step.files.push_back({ExpectedLogFile(configuration.BaseLogDir, step.logType, day, false), {}, day});
    }
    plan.steps.push_back(step);
  }
  return plan;
}

}  // namespace kvt
