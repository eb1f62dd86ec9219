#pragma once

#include <string>
#include <vector>

#include "importer/stats_report.h"

namespace kvt {

// The sender when the configuration names none, and the mail host when it names none.
constexpr char kDefaultReportSender[] = "kvt@localhost";
constexpr char kDefaultReportHost[] = "localhost";

// The comma-separated recipients of a MAILTO value, trimmed, empty ones dropped.
std::vector<std::string> SplitRecipients(const std::string& mailTo);

// Mails fileName as the attachment of a message with the subject and the single body line
// "KVT Import statistics" to settings.mailTo through settings.host:port over SMTP, greeting with
// the name "KVT statistics". Prints "Sending report e-mail..." and "Mail sent to \"<mailTo>\".".
// Throws TError "SendReportByMail: <message>" for every failure. Connecting may take 30 seconds,
// the whole mail 120.
void SendReportByMail(const TReportSettings& settings, const std::string& fileName);

}  // namespace kvt
