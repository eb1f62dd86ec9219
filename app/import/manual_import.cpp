/*
 * Builds one manual import step from the files the user picked. Each file takes its day from its
 * name or, failing that, from the day dialog. Each ".zip" archive is expanded into the entries the
 * user chooses there. ManualImportFilter gives the matching open-dialog filter.
 */
#include "app/import/manual_import.h"

#include <algorithm>

#include "app/import/archive_dialog.h"
#include "app/import/calendar_dialog.h"
#include "app/shell/data_module.h"
#include "app/import/log_folder_scan.h"
#include "core/kvt_error.h"

namespace kvt {

// SMTP and POP3 put their own name pattern before the common filters; every other type gets only
// the common ones.
QString ManualImportFilter(TLogType logType) {
  const QString common = QStringLiteral("All log files (*.log);;File zip (*.zip)");
  switch (logType) {
    case ltSMTP:
      return QStringLiteral("File log SMTP (s*.log);;") + common;
    case ltPOP3:
      return QStringLiteral("File log POP3 (p*.log);;") + common;
    default:
      return common;
  }
}

TImportStep ManualImportStep(QWidget* parent, const QStringList& files, TLogType logType, int flags,
                             const QString& serverName, const QString& cancelledMessage) {
  TImportStep step;
  step.logType = logType;
  step.flags = flags;
  step.serverName = serverName;
  for (const QString& file : files) {
    TDay day = 0;
    // The day is read before the extension check, so an archive whose name carries no day also
    // asks once, and that one day goes to every entry chosen from it.
    if (!TryReadLogFileDay(file, day)) {
      QDate chosen;
      // Cancelling aborts the whole step: files gathered so far are dropped with it.
      if (!Tfrm_Calendar::ChooseDay(parent, chosen)) throw TError(cancelledMessage.toStdString());
      day = DayNumberOf(chosen);
    }
    // A plain log file goes in with an empty entry name.
    if (!file.endsWith(QLatin1String(".zip"))) {
      step.files.push_back({file, {}, day});
      continue;
    }
    QStringList entries = ListArchiveLogs(file);
    std::sort(entries.begin(), entries.end());
    QStringList chosen;
    // Cancelling the archive dialog skips only this archive; the loop goes on with the next file.
    if (!ChooseArchiveEntries(parent, entries, chosen)) continue;
    for (const QString& entry : chosen) step.files.push_back({file, entry, day});
  }
  return step;
}

}  // namespace kvt
