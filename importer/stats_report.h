#pragma once

#include <string>

#include "core/date_time.h"
#include "importer/host_name_lookup.h"

namespace kvt {

class Connection;

// The report settings of the configuration file's [STATS] section.
struct TReportSettings {
  int logTypes = 0;        // 1 SMTP, 2 POP3, 4 anti-spam, 8 anti-virus; 0: no report
  std::string host;        // mail server; empty: the local machine
  int port = 25;
  std::string mailTo;      // comma-separated; empty: the report is written but not mailed
  std::string mailFrom;    // empty: the built-in default sender
};

// Builds "stat<yyyy-mm-dd>.html" in folder (with a trailing "/") from folder + "reports.xml" with
// the connection's dialect, then mails it when recipients are set. Prints its progress with
// Print(). Throws TError for a missing reports.xml, a report file that cannot be written, or a
// failed mail ("SendReportByMail: <message>").
void BuildAndSendReport(const TReportSettings& settings, Connection& connection, const std::string& folder);

// The same with the reverse lookup of REVERSE_HOSTNAME columns given (the one above uses the
// system resolver). A missing folder + "reports.xml" is first copied from DefaultsFolder().
void BuildAndSendReport(const TReportSettings& settings, Connection& connection, const std::string& folder,
                        const THostNameLookup& lookup);

// folder + "stat" + day as "yyyy-mm-dd" + ".html".
std::string ReportFileName(const std::string& folder, TDay day);

}  // namespace kvt
