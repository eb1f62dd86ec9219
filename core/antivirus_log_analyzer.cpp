/*
 * Turns antivirus log lines into rows of the antivirus table, one row per line. AnalyzeLine cuts
 * the line's prefix, opens a session for the line, reads the virus name, the scanned file, the
 * message ID, the sender and the recipient in that order, then stores and frees the session.
 * BuildRow writes the session's values in the order of the spec's column list. Reset clears the
 * per-line fields between lines.
 */
#include "core/antivirus_log_analyzer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kvt {

void TAntiVirusLogSession::Reset() {
  Recipient.Account.clear();
  Recipient.Domain.clear();
  Sender.Account.clear();
  Sender.Domain.clear();
  VirusName.clear();
  ScannedFile.clear();
  Size = 0;
  StartTime = EndTime;
  CouldNotConnect = false;
}

const TTableSpec& TAntiVirusLogAnalyzer::TableSpec() const {
  static const TTableSpec spec{
      ltAntiVirus,
      "antivirus",
      "SELECT av_Server,av_ThreadID,av_FromIP,av_Date,av_Time,av_MessageID,av_ToAccount,av_ToDomain,"
      "av_FromDomain,av_FromAccount,av_LogRows,av_Log,av_Filename,av_VirusName FROM antivirus WHERE 1=0",
      "INSERT LOW_PRIORITY INTO antivirus (av_Server,av_ThreadID,av_FromIP,av_Date,av_Time,av_MessageID,"
      "av_FromAccount,av_FromDomain,av_ToAccount,av_ToDomain,av_Virusname,av_Filename,av_LogRows,av_Log)VALUES ",
      // The table's own spelling av_VirusName (column names are not case-sensitive in SQL).
      {"av_Server", "av_ThreadID", "av_FromIP", "av_Date", "av_Time", "av_MessageID", "av_FromAccount",
       "av_FromDomain", "av_ToAccount", "av_ToDomain", "av_VirusName", "av_Filename", "av_LogRows", "av_Log"},
      // Batches go by row count: 401 rows at a time.
      TBatchRule{.maxRows = 400},
  };
  return spec;
}

void TAntiVirusLogAnalyzer::AnalyzeLine(std::string_view line, std::int64_t lineNo) {
  // Lines shorter than 20 characters open no session and give no row.
  if (line.size() < 20) return;
  std::string_view rest = line;
  const TLinePrefix prefix = CutLinePrefix(rest);

  auto& session = CreateLineSession<TAntiVirusLogSession>(prefix, line, lineNo);

  rest = TrimLeft(rest);
  // A line holding only its prefix gives no row: its session is freed without being stored.
  if (rest.empty()) {
    FreeSession(session);
    return;
  }
  // Only a line starting with "virus" has a quoted name before the file. For example, "Virus 'X'
  // in 'a.exe', ID …" gives the name X and then the file a.exe; any other line's first quoted item
  // is the file.
  if (!StartsWithNoCase(rest, "no virus") && StartsWithNoCase(rest, "virus")) {
    SkipThrough(rest, "'");
    session.VirusName.assign(ExtractToken(rest, "'"));
  }
  SkipThrough(rest, "'");
  session.ScannedFile.assign(ExtractToken(rest, "'"));
  SkipThrough(rest, ", ");
  session.MessageID.assign(ExtractToken(rest, " "));

  std::string_view unused;
  // The sender is the first quoted address and the recipient the second.
  SkipThrough(rest, "'");
  ParseAddress(session.Sender, rest, unused);
  SkipThrough(rest, "'");
  ParseAddress(session.Recipient, rest, unused);

  StoreSession(session);
  FreeSession(session);
}

// A session still open here belongs to a line that failed: it keeps what was read before the
// failure, and that is stored.
void TAntiVirusLogAnalyzer::EndOfFile(TLogSession& session) { StoreSession(session); }

void TAntiVirusLogAnalyzer::BuildRow(TLogSession& base, TRow& row) {
  const auto& session = static_cast<const TAntiVirusLogSession&>(base);
  // The order of these values must match the INSERT column list, from av_MessageID to av_Log.
  AddSessionColumns(session, row);
  row.addText(session.MessageID);
  row.addText(session.Sender.Account);
  row.addText(session.Sender.Domain);
  row.addText(session.Recipient.Account);
  row.addText(session.Recipient.Domain);
  row.addText(session.VirusName);
  row.addText(session.ScannedFile);
  row.addInteger(session.Rows.Count());
  AddLogColumn(session, row);
}

}  // namespace kvt
