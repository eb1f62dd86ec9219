/*
 * Decodes an SMTP log line by line into rows of the table smtp. AnalyzeLine finds the session of
 * the line's thread and records the line there. A DISCONNECTED line ends the session; any other
 * line goes through a numbered state switch. In state 1 (waiting for a command) the line goes to
 * ApplyCommand, which names the state that reads the server's reply. Store and StoreLast hand the
 * session to StoreSession, and BuildRow fills the row in kColumns order.
 */
#include "core/smtp_log_analyzer.h"

#include <limits>
#include <vector>

#include "core/kvt_error.h"
#include "core/value_encoders.h"

namespace kvt {

namespace {

// BuildRow must add its values in exactly this order. TableSpec splits this list at the commas for
// the prepared insert.
constexpr std::string_view kColumns =
    "lg_Server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,lg_Duration,lg_FromAccount,"
    "lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Helo,lg_ClientSession,lg_ATRN,lg_ATRN_res,lg_ETRN,"
    "lg_AUTH,lg_AV,lg_DNSBL,lg_DeletedByFilter,lg_Size,lg_TLS,lg_Tarpitting,lg_DomainSenderMustExist,"
    "lg_AccessNotAllowed,lg_Scan,lg_Relay,lg_UserUnknown,lg_Error,lg_Incomplete,lg_LogRows,lg_Log";

constexpr std::string_view kInsertHead =
    "INSERT LOW_PRIORITY INTO smtp(lg_server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,"
    "lg_Duration,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Helo,lg_ClientSession,lg_ATRN,"
    "lg_ATRN_res,lg_ETRN,lg_AUTH,lg_AV,lg_DNSBL,lg_DeletedByFilter,lg_Size,lg_TLS,lg_Tarpitting,"
    "lg_DomainSenderMustExist,lg_AccessNotAllowed,lg_Scan,lg_Relay,lg_UserUnknown,lg_Error,lg_Incomplete,"
    "lg_LogRows,lg_Log)VALUES ";

// lg_Size is a 32-bit column.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// The text from 1-based position pos to the end (empty when the text is shorter).
std::string_view From(std::string_view text, std::size_t pos) {
  // pos is 1-based. pos 0 wraps round to the largest size_t and yields an empty view. In
  // ApplyCommand, with the four leading characters before the command, From(text, 15) starts just
  // after "MAIL FROM:".
  return pos - 1 < text.size() ? text.substr(pos - 1) : std::string_view();
}

bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// The leading digits after "SIZE=". The parameter is the client's own claim, so a number too big
// for the column is clamped rather than costing the message its row.
std::int64_t SizeParameter(std::string_view rest) {
  const std::size_t p = rest.find("SIZE=");
  if (p == std::string_view::npos) return 0;
  std::int64_t size = 0;
  // Example: "SIZE=1234 BODY=8BITMIME" gives 1234. Checking after every digit keeps size at most
  // 2147483647 before the next multiply, so the int64 never overflows.
  for (const char c : rest.substr(p + 5)) {
    if (c < '0' || c > '9') break;
    size = size * 10 + (c - '0');
    if (size > kMaxSize) return kMaxSize;
  }
  return size;
}

// Splits a summary at blanks; blanks inside "<...>" do not split, and two blanks in a row give
// an empty token.
std::vector<std::string_view> SummaryTokens(std::string_view summary) {
  std::vector<std::string_view> tokens;
  bool inAddress = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    const char c = summary[i];
    if (c == '<') {
      inAddress = true;
    } else if (c == '>') {
      inAddress = false;
    } else if (c == ' ' && !inAddress) {
      tokens.push_back(Trim(summary.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last token is always pushed, so an empty summary gives one empty token. Example: "<a b@c>
  // x" gives "<a b@c>" and "x".
  tokens.push_back(Trim(summary.substr(start)));
  return tokens;
}

}  // namespace

// ---- session ----

TSMTPLogSession::TSMTPLogSession(std::uint32_t threadID) : TLogSession(threadID) {
  // These are set before Reset because Reset reads KeepSender. With false, the sender part is
  // cleared too.
  State = 0;
  KeepSender = false;
  Reset();
}

std::string TSMTPLogSession::ResultCode() const {
  if (Tarpitting) return "TARP";
  if (AccessNotAllowed) return "ANA";
  if (UserUnknown) return "UNK";
  if (SenderDomainMustExist) return "SDME";
  if (SpamRejected) return "AS";
  if (!AVText.empty()) return "AV";
  if (!DNSBL.empty()) return "DNSBL";
  if (!DeletedByFilter.empty()) return "DBF";
  if (std::string_view(ScanCode()) != "N") return "SCAN";
  if (Relay == 1) return "WDNR";
  if (CouldNotConnect) return "CNC";
  if (CatchAll) return "CA";
  if (HasError) return "ERROR";
  return "OK";
}

void TSMTPLogSession::Reset() {
  if (!KeepSender) {
    Sender.Clear();
    Size = 0;
    DeletedByFilter.clear();
    DNSBL.clear();
    SenderDomainMustExist = false;
    // The next message's span begins where the previous one's last line was. With KeepSender the
    // start time stays, so every recipient row of a message shares it.
    StartTime = EndTime;
  }
  Recipient.Clear();
  AVText.clear();
  SpamRejected = false;
  UserUnknown = false;
  // A refused recipient says nothing about the next one, even with the same sender.
  AccessNotAllowed = false;
  // KeepSender lasts for one Reset only. Each further recipient has to ask for it again.
  KeepSender = false;
  CouldNotConnect = false;
  HasError = false;
  CatchAll = false;
  Relay = 0;
  DataSent = false;
}

const char* TSMTPLogSession::ScanCode() const {
  // Any address part, an ATRN, or being an outgoing client session makes the connection a real
  // exchange. PROT and PORT are left only for connections that never got that far.
  if (!Sender.Account.empty() || !Sender.Domain.empty() || !Recipient.Account.empty() ||
      !Recipient.Domain.empty() || !ATRN.empty() || ClientSession)
    return "N";
  if (!Helo.empty() || TLSState != 0) return "PROT";
  return "PORT";
}

bool TSMTPLogSession::Incomplete() const {
  return Sender.Domain.empty() && Sender.Account.empty() && DNSBL.empty() && ATRN.empty();
}

bool TSMTPLogSession::MessageEmpty() const {
  // Unlike Incomplete, this tests IsNull rather than empty texts, so an address that was parsed
  // but came out empty still counts as part of a message.
  return Sender.IsNull && Recipient.IsNull && DNSBL.empty() && ATRN.empty();
}

// ---- analyzer ----

const TTableSpec& TSMTPLogAnalyzer::TableSpec() const {
  // Built once, on the first call, and shared by every analyzer of this type.
  static const TTableSpec spec = [] {
    TTableSpec s;
    s.logType = ltSMTP;
    s.table = "smtp";
    s.columnQuery = "SELECT " + std::string(kColumns) + " FROM smtp WHERE 1=0";
    s.insertHead = kInsertHead;
    std::string_view rest = kColumns;
    // Example: "a,b,c" yields "a" and "b" here; the last column, "c", is added after the loop.
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
      s.columns.emplace_back(rest.substr(0, comma));
    s.columns.emplace_back(rest);
    // Batches run while the next lines are decoded.
    s.batch.async = true;
    return s;
  }();
  return spec;
}

void TSMTPLogAnalyzer::AnalyzeLine(std::string_view line, std::int64_t lineNo) {
  if (line.size() < kMinLineLength) throw TError("Line is too short");
  std::string_view text = line;
  const TLinePrefix prefix = CutLinePrefix(text);
  const std::uint32_t threadID = ThreadNumber(prefix.threadText);
  text = TrimLeft(text);

  auto& session = FindOrCreateSession<TSMTPLogSession>(threadID);
  // The line is recorded before anything else, so even a DISCONNECTED line ends up in the
  // session's stored log.
  session.Rows.Add(lineNo, line);

  if (UpperAt(text, 1, "CLIENT SESSION")) {
    // What follows "Client session " is read like any other line ("could not connect",
    // "connected", "DISCONNECTED"); a "message id <id>" before it is taken off.
    session.ClientSession = true;
    CutClientSessionWords(text);
    if (LowerCase(ExtractToken(text, " id ")) == "message") session.MessageID = ExtractToken(text, " ");
    // An outgoing session logged with the peer "SYSTEM" takes the first token of the line prefix
    // instead.
    if (session.FromIP == "SYSTEM") session.FromIP = prefix.firstToken;
  }

  // This is checked in every state. The session is stored, then freed, and the method returns so
  // that nothing touches the freed session.
  if (UpperAt(text, 1, "DISCONNECTED")) {
    session.EndTime = LineTime(prefix.timestamp);
    // With no start seen, the span starts at midnight of the end day, the day number times
    // kSecondsPerDay.
    if (session.StartTime <= 0) session.StartTime = std::int64_t(DayOf(session.EndTime)) * kSecondsPerDay;
    // A thread seen only at its end still has a peer.
    if (session.State == 0) session.FromIP = prefix.firstToken;
    StoreLast(session);
    FreeSession(session);
    return;
  }

  // States: 0 new thread, 2 greeting, 5 ATRN/ETRN reply, 6 MAIL FROM reply, 7 RCPT TO reply, 8
  // STARTTLS reply, 9 AUTH exchange. Any other value returns to 1.
  switch (session.State) {
    case 0:
      session.FromIP = prefix.firstToken;
      session.StartTime = LineTime(prefix.timestamp);
      session.EndTime = session.StartTime;
      session.State = 2;
      break;
    case 1:
      session.EndTime = LineTime(prefix.timestamp);
      ApplyCommand(session, text);
      break;
    case 2:
      if (Contains(text, "Tarpitting")) session.Tarpitting = true;
      session.State = 1;
      break;
    case 5:
      // Replies that match neither text leave the state at 5, so later lines are still read as the
      // ATRN/ETRN reply.
      if (Contains(text, "You have no mail")) {
        session.ATRNResult = 1;
        session.State = 1;
      } else if (Contains(text, "OK now reversing connection")) {
        // The connection turns round: what follows on this thread is a new session.
        session.ATRNResult = 2;
        Store(session);
        FreeSession(session);
      }
      break;
    case 6: {
      const std::size_t p = text.find("DNSBL");
      // p is 0-based, so p+1 is the 1-based position of "DNSBL". Adding 6 skips the word and the
      // character after it. Example: with "DNSBL" at index 4, the value starts at index 10.
      if (p != std::string_view::npos) session.DNSBL = From(text, p + 1 + 6);
      if (Contains(text, "must exist")) session.SenderDomainMustExist = true;
      session.State = 1;
      break;
    }
    case 7: {
      const std::string upper = UpperCase(text);
      // Only the first matching text counts. A USER UNKNOWN reply that is not "rejecting" marks a
      // catch-all rather than an unknown user.
      if (Contains(upper, "ACCESS NOT ALLOWED"))
        session.AccessNotAllowed = true;
      else if (Contains(upper, "WILL FORWARD"))
        session.Relay = 2;
      else if (Contains(upper, "WE DO NOT RELAY"))
        session.Relay = 1;
      else if (Contains(upper, "TARPITTING"))
        session.Tarpitting = true;
      else if (Contains(upper, "USER UNKNOWN")) {
        if (Contains(upper, "REJECTING"))
          session.UserUnknown = true;
        else
          session.CatchAll = true;
      }
      session.State = 1;
      break;
    }
    case 8:
      if (Contains(text, "Ready to start TLS") || Contains(text, "220")) session.TLSState = 2;
      session.State = 1;
      break;
    case 9:
      // Challenge lines between the command and its outcome keep the state at 9.
      if (Contains(text, "Authentication successful")) {
        session.AuthState = 2;
        session.State = 1;
      } else if (Contains(text, "Authentication failed")) {
        session.AuthState = 1;
        session.State = 1;
      }
      break;
    default:
      session.State = 1;
      break;
  }
}

void TSMTPLogAnalyzer::ApplyCommand(TSMTPLogSession& session, std::string_view text) {
  if (text.substr(0, 3) == "***") {
    // Position 5 skips the "*** " marker.
    ParseSummary(session, From(text, 5));
  } else if (UpperAt(text, 5, "MAIL FROM:")) {
    // A new message on the same connection: the previous one keeps its own row.
    if (!session.Recipient.IsNull) Store(session);
    std::string_view address = From(text, 15);
    std::string_view rest;
    ParseAddress(session.Sender, address, rest);
    // A MAIL FROM without SIZE= gives 0.
    session.Size = SizeParameter(rest);
    session.State = 6;
  } else if (UpperAt(text, 5, "RCPT TO:")) {
    // A cut log of this connection opens with what came before its first recipient.
    session.Rows.EndOpeningBeforeLatest();
    if (!session.Recipient.IsNull) {
      // One row per recipient; the next recipient shares the sender.
      session.KeepSender = true;
      // KeepSender is set before Store so that a Reset that follows keeps the sender part for this
      // next recipient.
      Store(session);
    }
    std::string_view address = From(text, 13);
    std::string_view rest;
    ParseAddress(session.Recipient, address, rest);
    session.State = 7;
  } else if (UpperAt(text, 5, "AUTH")) {
    // The AUTH counts as failed unless state 9 later sees the success text.
    session.AuthState = 1;
    session.State = 9;
  } else if (UpperAt(text, 5, "ETRN")) {
    // Position 10 skips the four leading characters and "ETRN ". The same offset serves HELO, EHLO
    // and ATRN.
    session.ETRN = Trim(From(text, 10));
    session.State = 5;
  } else if (UpperAt(text, 5, "DATA")) {
    session.DataSent = true;
  } else if (UpperAt(text, 5, "HELO") || UpperAt(text, 5, "EHLO")) {
    session.Helo = Trim(From(text, 10));
  } else if (UpperAt(text, 5, "ATRN")) {
    session.ATRN = Trim(From(text, 10));
    session.State = 5;
  } else if (UpperAt(text, 5, "RSET")) {
    // A message that was sent is stored here, ending at this line, also when one of its
    // recipients was rejected as unknown; without DATA a rejected unknown recipient stays on
    // record for the message's row, and anything else is abandoned.
    if (session.DataSent && !session.Recipient.IsNull)
      Store(session);
    else if (!session.UserUnknown)
      session.Reset();
  } else if (UpperAt(text, 5, "QUIT") || UpperAt(text, 5, "NOOP")) {
    // nothing to record
  } else if (UpperAt(text, 1, "AV")) {
    session.AVText = Trim(From(text, 3));
  } else if (UpperAt(text, 1, "ANTIVIRUS") && Contains(text, "Virus found")) {
    session.AVText = Trim(From(text, 13));
  } else if (UpperAt(text, 5, "STARTTLS")) {
    session.TLSState = 1;
    session.State = 8;
  } else if (Contains(text, "spam rejection")) {
    session.SpamRejected = true;
  } else if (session.ClientSession && UpperAt(text, 1, "COULD NOT CONNECT")) {
    session.CouldNotConnect = true;
  } else if (session.ClientSession && UpperAt(text, 1, "CONNECTED")) {
    session.CouldNotConnect = false;
  } else if (UpperAt(text, 1, "MESSAGE DELETED BY FILTER")) {
    // "MESSAGE DELETED BY FILTER" is 25 characters, so position 26 starts the filter name. An
    // empty name falls back to "AV" when antivirus text was seen, otherwise to "<unknown>".
    session.DeletedByFilter = Trim(From(text, 26));
    if (session.DeletedByFilter.empty())
      session.DeletedByFilter = session.AVText.empty() ? "<unknown>" : "AV";
  }
}

void TSMTPLogAnalyzer::ParseSummary(TSMTPLogSession& session, std::string_view summary) {
  const std::vector<std::string_view> tokens = SummaryTokens(summary);
  // Token 0 is the sender, 3 the size, 5 the result and, with seven tokens, 6 the message id.
  // Tokens 1, 2 and 4 are not read.
  if (tokens.size() != 6 && tokens.size() != 7)
    throw TError("ParseSummary:Invalid summary (" + std::string(summary) + ").");
  std::string_view address = tokens[0];
  std::string_view rest;
  ParseAddress(session.Sender, address, rest);
  const std::int64_t size = StrToInt(tokens[3]);
  // Only values that fit a 32-bit int are accepted; anything else throws.
  if (size < std::numeric_limits<std::int32_t>::min() || size > kMaxSize)
    throw TConversionError("'" + std::string(tokens[3]) + "' is not a valid integer value");
  session.Size = size;
  DecodeResult(session, tokens[5]);
  if (tokens.size() == 7) session.MessageID = tokens[6];
}

void TSMTPLogAnalyzer::DecodeResult(TSMTPLogSession& session, std::string_view word) {
  // CONTENT-FILTER and ERROR, WARNING or TOO-DATA change the session. ANTI-VIRUS, FILTER, SPAM and
  // OK are accepted without change, and any other word throws.
  const std::string upper = UpperCase(Trim(word));
  if (upper == "CONTENT-FILTER") {
    session.DeletedByFilter = "content-filter";
  } else if (upper == "ERROR" || upper == "WARNING" || upper == "TOO-DATA") {
    session.HasError = true;
  } else if (upper != "ANTI-VIRUS" && upper != "FILTER" && upper != "SPAM" && upper != "OK") {
    throw TError("DecodeResult(\"" + upper + "\"): not implemented.");
  }
}

void TSMTPLogAnalyzer::Store(TSMTPLogSession& session) {
  StoreSession(session);
  // StoreLast reads this count.
  ++session.StoredRows;
}

void TSMTPLogAnalyzer::StoreLast(TSMTPLogSession& session) {
  // A connection with no stored row is always stored once, even when empty, so a bare connect
  // still gets its PORT or PROT row.
  if (session.StoredRows > 0 && session.MessageEmpty()) return;
  Store(session);
}

// A session still open when the file ends follows the same rule as one that is disconnected.
void TSMTPLogAnalyzer::EndOfFile(TLogSession& session) { StoreLast(static_cast<TSMTPLogSession&>(session)); }

void TSMTPLogAnalyzer::BuildRow(TLogSession& base, TRow& row) {
  auto& s = static_cast<TSMTPLogSession&>(base);
  // A connection stores a row per recipient: its texts are cut to their columns here, not copied
  // whole into each row.
  auto addAddress = [&row](const TMailAddress& a) {
    // A null address still fills both its columns, account and domain, so the later values keep
    // their place in kColumns.
    if (a.IsNull) {
      row.addNull();
      row.addNull();
    } else {
      AddSessionText(row, a.Account);
      AddSessionText(row, a.Domain);
    }
  };
  // This must add exactly the five values lg_Server to lg_Time, since the next value is
  // lg_MessageID.
  AddSessionColumns(s, row);
  AddSessionText(row, s.MessageID);
  row.addQuotedInteger(Duration(s));
  addAddress(s.Sender);
  addAddress(s.Recipient);
  AddSessionText(row, s.Helo);
  row.addText(YNFlag(s.ClientSession));
  AddSessionText(row, s.ATRN);
  row.addText(FSNFlag(s.ATRNResult));
  AddSessionText(row, s.ETRN);
  row.addText(FSNFlag(s.AuthState));
  AddSessionText(row, s.AVText);
  AddSessionText(row, s.DNSBL);
  AddSessionText(row, s.DeletedByFilter);
  row.addQuotedInteger(s.Size);
  row.addText(FSNFlag(s.TLSState));
  row.addText(YNFlag(s.Tarpitting));
  row.addText(YNFlag(s.SenderDomainMustExist));
  row.addText(YNFlag(s.AccessNotAllowed));
  row.addText(s.ScanCode());
  row.addText(FSNFlag(s.Relay));
  row.addText(YNFlag(s.UserUnknown));
  row.addText(s.ResultCode());
  row.addText(YNFlag(s.Incomplete()));
  // lg_LogRows: how many log lines the session has recorded. The log text itself comes last, as
  // lg_Log.
  row.addInteger(s.Rows.Count());
  AddLogColumn(s, row);
}

}  // namespace kvt
