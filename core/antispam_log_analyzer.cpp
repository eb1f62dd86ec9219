#include "core/antispam_log_analyzer.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "core/value_encoders.h"

namespace kvt {

namespace {

// Deletes the first n characters of s (all of them when s is shorter).
void DropFront(std::string_view& s, std::size_t n) { s.remove_prefix(std::min(n, s.size())); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The items of a reason list: cut at commas, except that a comma followed by a digit is a decimal
// comma inside the item. Decimal commas and points both become "." (the separator numbers are
// read with), in every item.
std::vector<std::string> SplitReasonList(std::string_view list) {
  std::vector<std::string> items;
  std::string item;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == ',' && !(i + 1 < list.size() && std::isdigit(static_cast<unsigned char>(list[i + 1])))) {
      items.push_back(std::move(item));
      item.clear();
    } else {
      item.push_back(c == ',' ? '.' : c);
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

// Every item in order, so a later item of a name replaces an earlier one and a number that
// cannot be read fails the line wherever it stands. Names are compared without regard to case;
// an item without a value ("BAYES=") has nothing to read and is passed over.
void ReadReasonList(std::string_view list, TAntiSpamLogSession& session) {
  for (const std::string& item : SplitReasonList(list)) {
    const std::string_view text = item;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
      if (EqualsNoCase(text, "bw"))
        session.BW = true;
      else if (EqualsNoCase(text, "ContentFilter"))
        session.ContentFilter = true;
      else if (EqualsNoCase(text, "StaticFilter"))
        session.StaticFilter = true;
      else if (EqualsNoCase(text, "ChallengeResponse"))
        session.ChallengeResponse = true;
      else if (EqualsNoCase(text, "HASH"))
        session.Hash = true;
      continue;
    }
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (value.empty()) continue;
    if (EqualsNoCase(name, "BODY"))
      session.Body.assign(value);
    else if (EqualsNoCase(name, "BYPASS"))
      session.Bypass.assign(value);
    else if (EqualsNoCase(name, "CHARSET"))
      session.Charset.assign(value);
    else if (EqualsNoCase(name, "BAYES"))
      session.Bayes = StrToFloat(value);
    else if (EqualsNoCase(name, "SPAMASSASSIN"))
      session.SpamAssassin = StrToFloat(value);
  }
}

}  // namespace

void TAntiSpamLogSession::Reset() {
  Recipient.Account.clear();
  Recipient.Domain.clear();
  Sender.Account.clear();
  Sender.Domain.clear();
  Score.clear();
  Body.clear();
  Charset.clear();
  Bypass.clear();
  Action.clear();
  Bayes = 0;
  SpamAssassin = 0;
  BW = ContentFilter = StaticFilter = ChallengeResponse = Hash = false;
  Size = 0;
  StartTime = EndTime;
  CouldNotConnect = false;
}

const TTableSpec& TAntiSpamLogAnalyzer::TableSpec() const {
  static const TTableSpec spec{
      ltAntiSpam,
      "antispam",
      "SELECT as_Server,as_ThreadID,as_FromIP,as_Date,as_Time,as_MessageID,as_ToAccount,as_ToDomain,"
      "as_FromDomain,as_FromAccount,as_LogRows,as_Log,as_Score,as_Action, as_RSBody,as_RSByPass,as_RSCharset,"
      "as_RSBayes,as_RSSpamAssassin,as_RSBW,as_RSContentFilter,as_RSStaticFilter,as_RSChallengeResponse,"
      "as_RSHash FROM antispam WHERE 1=0",
      "INSERT LOW_PRIORITY INTO antispam (as_Server,as_ThreadID,as_FromIP,as_Date,as_Time,as_MessageID,"
      "as_FromAccount,as_FromDomain,as_ToAccount,as_ToDomain,as_Score,as_RSBody,as_RSByPass,as_RSCharset,"
      "as_RSBayes,as_RSSpamAssassin,as_RSBW,as_RSContentFilter,as_RSStaticFilter,as_RSChallengeResponse,"
      "as_RSHash,as_Action,as_LogRows,as_Log)VALUES ",
      {"as_Server", "as_ThreadID", "as_FromIP", "as_Date", "as_Time", "as_MessageID", "as_FromAccount",
       "as_FromDomain", "as_ToAccount", "as_ToDomain", "as_Score", "as_RSBody", "as_RSByPass", "as_RSCharset",
       "as_RSBayes", "as_RSSpamAssassin", "as_RSBW", "as_RSContentFilter", "as_RSStaticFilter",
       "as_RSChallengeResponse", "as_RSHash", "as_Action", "as_LogRows", "as_Log"},
      TBatchRule{},
  };
  return spec;
}

void TAntiSpamLogAnalyzer::AnalyzeLine(std::string_view line, std::int64_t lineNo) {
  if (line.size() < 20) return;
  std::string_view rest = line;
  {
    // The server's own lines carry no decision; they do not even decide the timestamp format.
    std::string_view probe = rest;
    if (ExtractToken(probe, " [") == "SYSTEM") return;
  }
  const TLinePrefix prefix = CutLinePrefix(rest);

  auto& session = CreateLineSession<TAntiSpamLogSession>(prefix, line, lineNo);

  rest = TrimLeft(rest);
  if (rest.empty()) {
    FreeSession(session);
    return;
  }
  if (rest.front() != '\'') session.MessageID.assign(ExtractToken(rest, " "));

  std::string_view unused;
  SkipThrough(rest, "'");
  ParseAddress(session.Recipient, rest, unused);
  SkipThrough(rest, "'");
  ParseAddress(session.Sender, rest, unused);

  // "score", "reason" and "action" are each followed by a separator of fixed length ("score=",
  // "reason=[", "action=").
  if (const std::size_t p = rest.find("score"); p != std::string_view::npos) {
    DropFront(rest, p + 6);
    if (const std::size_t blank = rest.find(' '); blank != std::string_view::npos) {
      session.Score.assign(rest.substr(0, blank));
      DropFront(rest, blank + 1);
    }
  }
  if (const std::size_t p = rest.find("reason"); p != std::string_view::npos) {
    DropFront(rest, p + 8);
    // Without a closing "]" the list has no known end: no reason items are read for the line.
    if (const std::size_t close = rest.find(']'); close != std::string_view::npos) {
      const std::string_view list = rest.substr(0, close);
      DropFront(rest, close + 1);
      ReadReasonList(list, session);
    }
  }
  if (const std::size_t p = rest.find("action"); p != std::string_view::npos) {
    DropFront(rest, p + 7);
    session.Action.assign(rest);
  }

  StoreSession(session);
  FreeSession(session);
}

// A session still open here belongs to a line that failed: it gives no row.
void TAntiSpamLogAnalyzer::EndOfFile(TLogSession&) {}

void TAntiSpamLogAnalyzer::BuildRow(TLogSession& base, TRow& row) {
  const auto& session = static_cast<const TAntiSpamLogSession&>(base);
  AddSessionColumns(session, row);
  row.addText(session.MessageID);
  row.addText(session.Sender.Account);
  row.addText(session.Sender.Domain);
  row.addText(session.Recipient.Account);
  row.addText(session.Recipient.Domain);
  row.addText(session.Score);
  row.addText(session.Body);
  row.addText(session.Bypass);
  row.addText(session.Charset);
  row.addFloat(session.Bayes);
  row.addFloat(session.SpamAssassin);
  row.addText(YNFlag(session.BW));
  row.addText(YNFlag(session.ContentFilter));
  row.addText(YNFlag(session.StaticFilter));
  row.addText(YNFlag(session.ChallengeResponse));
  row.addText(YNFlag(session.Hash));
  row.addText(session.Action);
  row.addInteger(session.Rows.Count());
  AddLogColumn(session, row);
}

}  // namespace kvt
