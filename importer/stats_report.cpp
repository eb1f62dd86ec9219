#include "importer/stats_report.h"

#include <QSaveFile>

#include "core/date_time.h"
#include "core/kvt_error.h"
#include "importer/console.h"
#include "core/default_files.h"
#include "importer/report_builder.h"
#include "importer/report_definition.h"
#include "importer/report_mailer.h"

namespace kvt {

namespace {

constexpr char kDefinitionFile[] = "reports.xml";

// CR LF after every line. The page's characters are Latin-1, as the log bytes were read, so a
// log's own bytes come back unchanged. Written to a temporary file and renamed over the old
// report, so a failure never leaves half a page behind.
void SaveReportLines(const std::string& fileName, const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toLatin1() + "\r\n";
  QSaveFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TError("Cannot write the report file \"" + fileName + "\": " + file.errorString().toStdString() +
                 ".");
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string ReportFileName(const std::string& folder, TDay day) {
  return WithSeparator(folder) + "stat" + FormatDay(day) + ".html";
}

void BuildAndSendReport(const TReportSettings& settings, Connection& connection, const std::string& folder) {
  BuildAndSendReport(settings, connection, folder, SystemHostName);
}

void BuildAndSendReport(const TReportSettings& settings, Connection& connection, const std::string& folder,
                        const THostNameLookup& lookup) {
  if (settings.logTypes == 0) return;
  Print("Starting building report");
  const TDay today = LocalToday();
  EnsureDataFile(kDefinitionFile, DefaultsFolder(), folder);
  const TReportDefinitions definitions =
      LoadReportDefinitions(QString::fromStdString(WithSeparator(folder) + kDefinitionFile));

  TReportBuilder builder(connection, lookup);
  const std::string fileName = ReportFileName(folder, today);
  SaveReportLines(fileName, builder.Build(definitions, settings.logTypes, today));

  if (!settings.mailTo.empty()) SendReportByMail(settings, fileName);
}

}  // namespace kvt
