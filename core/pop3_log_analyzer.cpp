#include "core/pop3_log_analyzer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/log_text_codec.h"
#include "core/text_helpers.h"
#include "core/value_encoders.h"

namespace kvt {

namespace {

// The text from a 1-based position on (empty when the text is shorter).
std::string_view From(std::string_view text, std::size_t position) {
  return position <= text.size() ? text.substr(position - 1) : std::string_view();
}

bool IsOK(std::string_view text) { return UpperAt(text, 5, "+OK"); }
bool IsERR(std::string_view text) { return UpperAt(text, 5, "-ERR"); }

// Control bytes of decoded AUTH data must not reach a stored text.
std::string ControlBytesAsQuestionMarks(std::string_view bytes) {
  std::string result(bytes);
  std::replace_if(
      result.begin(), result.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return result;
}

// "+OK 3 4500": the number of messages and their total size. A part that is not a number leaves
// its field as it was.
void ReadStatAnswer(TPOP3LogSession& session, std::string_view answer) {
  const std::string text = UpperCase(Trim(answer));
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return;
  std::int64_t value = 0;
  if (TryStrToInt(std::string_view(text).substr(0, space), value)) session.MsgCount = value;
  const std::string_view rest = Trim(std::string_view(text).substr(space + 1));
  if (!rest.empty() && TryStrToInt(rest, value)) session.MsgSize = value;
}

// pop_RETR_Size is a 32-bit column.
constexpr std::int64_t kMaxRetrSize = std::numeric_limits<std::int32_t>::max();

// ">>> +OK 1200 octets" counts a retrieved message and adds its size; an answer without "+OK"
// counts nothing, a size that cannot be read adds nothing. A size is a 32-bit count of octets,
// and the sum stops at the column's limit, so no log line can overflow it.
void ReadRetrAnswer(TPOP3LogSession& session, std::string_view text) {
  if (ExtractToken(text, "+OK").empty()) return;
  ++session.RETRCount;
  if (text.empty()) return;
  std::int64_t size = 0;
  if (TryStrToInt(ExtractToken(text, "octets"), size) && size >= 0 && size <= kMaxRetrSize)
    session.RETRSize = std::min(session.RETRSize + size, kMaxRetrSize);
}

}  // namespace

std::string TPOP3LogSession::ResultCode() const { return PasswordState == 1 ? "PASS" : "OK"; }

void TPOP3LogSession::Reset() {
  Account.clear();
  Size = 0;
  StartTime = EndTime;
  CouldNotConnect = false;
}

const TTableSpec& TPOP3LogAnalyzer::TableSpec() const {
  static const TTableSpec spec{
      ltPOP3,
      "pop3",
      "SELECT pop_Server,pop_ThreadID,pop_FromIP,pop_Date,pop_Time,pop_Duration,pop_RETR_Count,"
      "pop_RETR_Size,pop_DELE_Count,pop_Password,pop_ClientSession,pop_Account,pop_AUTH,pop_MsgSize,"
      "pop_MsgCount,pop_LogRows,pop_Log, pop_Error FROM pop3 WHERE 1=0",
      "INSERT LOW_PRIORITY INTO pop3(pop_Server,pop_ThreadID,pop_FromIP,pop_Date,pop_Time,pop_Duration,"
      "pop_Account,pop_RETR_Count,pop_RETR_Size,pop_DELE_Count,pop_MsgSize,pop_MsgCount,pop_AUTH,"
      "pop_Password,pop_Error,pop_ClientSession,pop_LogRows,pop_Log)VALUES ",
      {"pop_Server", "pop_ThreadID", "pop_FromIP", "pop_Date", "pop_Time", "pop_Duration", "pop_Account",
       "pop_RETR_Count", "pop_RETR_Size", "pop_DELE_Count", "pop_MsgSize", "pop_MsgCount", "pop_AUTH",
       "pop_Password", "pop_Error", "pop_ClientSession", "pop_LogRows", "pop_Log"},
      TBatchRule{},
  };
  return spec;
}

std::string TPOP3LogAnalyzer::AuthAccount(std::string_view decoded) {
  const std::size_t ntlm = decoded.find("NTLMSSP");
  if (ntlm != std::string_view::npos) return "NTLM:" + ControlBytesAsQuestionMarks(From(decoded, 41));

  // AUTH PLAIN sends "authzid NUL user NUL password": keep the user alone, and never anything
  // after the last NUL, where the password travels.
  const std::size_t firstNul = decoded.find('\0');
  if (firstNul != std::string_view::npos) {
    const std::size_t secondNul = decoded.find('\0', firstNul + 1);
    const std::string_view user = secondNul == std::string_view::npos
                                      ? decoded.substr(0, firstNul)
                                      : decoded.substr(firstNul + 1, secondNul - firstNul - 1);
    return ControlBytesAsQuestionMarks(user);
  }
  return ControlBytesAsQuestionMarks(decoded.substr(0, decoded.find(' ')));
}

void TPOP3LogAnalyzer::AnalyzeLine(std::string_view line, std::int64_t lineNo) {
  if (line.size() < kMinLineLength) return;

  std::string_view text = line;
  const TLinePrefix prefix = CutLinePrefix(text);
  const std::uint32_t threadID = ThreadNumber(prefix.threadText);
  text = TrimLeft(text);

  auto& session = FindOrCreateSession<TPOP3LogSession>(threadID);
  session.Rows.Add(lineNo, line);

  if (UpperAt(text, 1, "CLIENT SESSION")) {
    session.ClientSession = true;
    CutClientSessionWords(text);
    if (session.FromIP == "SYSTEM") session.FromIP = prefix.firstToken;
  }

  if (UpperAt(text, 1, "DISCONNECTED")) {
    session.EndTime = LineTime(prefix.timestamp);
    if (session.StartTime <= 0) session.StartTime = std::int64_t(DayOf(session.EndTime)) * kSecondsPerDay;
    // A thread seen only at its end still has a peer.
    if (session.State == TPOP3LogSession::psNewThread) session.FromIP = prefix.firstToken;
    StoreSession(session);
    FreeSession(session);
    return;
  }

  if (session.State == TPOP3LogSession::psNewThread) {
    session.FromIP = prefix.firstToken;
    session.StartTime = LineTime(prefix.timestamp);
    session.EndTime = session.StartTime;
    session.State = TPOP3LogSession::psGreeting;
    return;
  }
  if (session.State == TPOP3LogSession::psCommand) {
    session.EndTime = LineTime(prefix.timestamp);
    ApplyCommand(session, text);
    return;
  }
  ApplyState(session, text);
}

// The line that follows a command: mostly the server's answer to it.
void TPOP3LogAnalyzer::ApplyState(TPOP3LogSession& session, std::string_view text) {
  using S = TPOP3LogSession;
  switch (session.State) {
    case S::psPassSent:
      if (IsOK(text)) session.PasswordState = 2;
      session.State = S::psCommand;
      break;
    case S::psApopSent:
      // An APOP answered "-ERR" stays a failed password.
      if (IsOK(text)) session.PasswordState = 2;
      session.State = S::psCommand;
      break;
    case S::psStatSent:
      // Anything but "+OK" keeps waiting for the answer.
      if (IsOK(text)) {
        ReadStatAnswer(session, From(text, 9));
        session.State = S::psCommand;
      }
      break;
    case S::psDeleSent:
      ++session.DELECount;
      session.State = S::psCommand;
      break;
    case S::psStlsSent:
      if (IsOK(text)) {
        session.TLSState = 2;
        session.State = S::psCommand;
      } else if (IsERR(text)) {
        session.State = S::psCommand;
      }
      break;
    case S::psAuthWithMechanism:
      if (UpperAt(text, 1, "<<<") && session.Account.empty()) {
        session.Account = AuthAccount(Base64Decode(From(text, 5)));
      } else if (IsOK(text) && !session.Account.empty()) {
        session.AuthState = 2;
        session.State = S::psCommand;
      } else if (IsERR(text)) {
        session.State = S::psCommand;
      }
      break;
    case S::psAuthWithoutMechanism:
      if (IsOK(text) || IsERR(text)) session.State = S::psCommand;
      break;
    case S::psRetrSent:
      ReadRetrAnswer(session, text);
      session.State = S::psCommand;
      break;
    default:  // greeting, USER and QUIT answers
      session.State = S::psCommand;
      break;
  }
}

// A client command; the command word is characters 5-8 ("<<< USER john").
void TPOP3LogAnalyzer::ApplyCommand(TPOP3LogSession& session, std::string_view text) {
  using S = TPOP3LogSession;
  const std::string command = UpperCase(From(text, 5).substr(0, 4));
  if (command == "USER") {
    session.Account = Trim(From(text, 10));
    session.PasswordState = 1;
    session.State = S::psUserSent;
  } else if (command == "PASS") {
    session.State = S::psPassSent;
  } else if (command == "AUTH") {
    if (!Trim(From(text, 9)).empty()) {
      session.AuthState = 1;
      session.State = S::psAuthWithMechanism;
    } else {
      session.State = S::psAuthWithoutMechanism;
    }
  } else if (command == "STAT") {
    session.State = S::psStatSent;
  } else if (command == "APOP") {
    const std::string_view nameAndDigest = Trim(From(text, 10));
    session.Account = nameAndDigest.substr(0, nameAndDigest.find(' '));
    session.PasswordState = 1;
    session.State = S::psApopSent;
  } else if (command == "DELE") {
    session.State = S::psDeleSent;
  } else if (command == "RETR" || command == "TOP ") {
    session.State = S::psRetrSent;
  } else if (command == "STSL" || command == "STLS") {
    session.TLSState = 1;
    session.State = S::psStlsSent;
  } else if (command == "QUIT") {
    session.State = S::psQuitSent;
  } else if (command == "RSET") {
    session.Reset();
  } else if (command == "NOOP") {
    // nothing to record
  } else if (session.ClientSession && UpperAt(text, 1, "COULD NOT CONNECT")) {
    session.CouldNotConnect = true;
  } else if (session.ClientSession && UpperAt(text, 1, "CONNECTED")) {
    session.CouldNotConnect = false;
  }
}

void TPOP3LogAnalyzer::BuildRow(TLogSession& base, TRow& row) {
  auto& session = static_cast<TPOP3LogSession&>(base);
  AddSessionColumns(session, row);
  row.addQuotedInteger(Duration(session));
  row.addText(session.Account);
  row.addInteger(session.RETRCount);
  row.addInteger(session.RETRSize);
  row.addInteger(session.DELECount);
  row.addInteger(session.MsgSize);
  row.addInteger(session.MsgCount);
  row.addText(FSNFlag(session.AuthState));
  row.addText(FSNFlag(session.PasswordState));
  row.addText(session.ResultCode());
  row.addText(YNFlag(session.ClientSession));
  row.addInteger(session.Rows.Count());
  AddLogColumn(session, row);
}

}  // namespace kvt
