#include "core/log_analyzer.h"

#include <algorithm>
#include <utility>

#include "core/kvt_error.h"
#include "core/line_reader.h"
#include "core/log_file.h"
#include "core/log_text_codec.h"
#include "core/row_errors.h"
#include "core/text_helpers.h"
#include "core/time_parsing.h"

namespace kvt {

namespace {
// How often the progress callback runs; a power of two keeps the test cheap.
constexpr std::int64_t kProgressInterval = 4096;
}  // namespace

TLogAnalyzer::~TLogAnalyzer() = default;

bool TLogAnalyzer::Analyze(const std::string& fileName) {
  WriteLog("Importing \"" + fileName + "\"" + ImportingSuffix(), llInfo);

  // Sessions never outlive one file, whatever way the run ends.
  struct SessionGuard {
    TLogAnalyzer& analyzer;
    ~SessionGuard() { analyzer.FreeAllSessions(); }
  } guard{*this};

  TLogLineReader reader(fileName);  // an unreadable file fails here, before anything is stored
  sink_.begin(TableSpec());
  timestampFormat_ = tfUndecided;

  std::string_view line;
  std::int64_t index = 0;
  while (reader.Next(line)) {
    if (OnProgress && (index & (kProgressInterval - 1)) == 0 && index > 0 &&
        !OnProgress({reader.BytesRead(), reader.FileSize(), index, sink_.rowsStored()})) {
      // Cancelled: what was stored so far is sent; open sessions are dropped.
      for (const std::unique_ptr<TLogSession>& session : sessions_) ReleaseHeldRow(*session);
      sink_.finish();
      return false;
    }
    try {
      AnalyzeLine(line, index + 1);
    } catch (const std::exception& e) {
      RowErrors.Add(LogType(), index + 1, e.what(), fileName);
    }
    ++index;
  }

  // Oldest first; each session leaves the list before its row is stored, so a failing store
  // cannot leave it behind.
  while (!sessions_.empty()) {
    const std::unique_ptr<TLogSession> session = TakeOldestSession();
    EndOfFile(*session);
    ReleaseHeldRow(*session);
  }
  sink_.finish();
  if (OnProgress) OnProgress({reader.BytesRead(), reader.FileSize(), index, sink_.rowsStored()});
  return true;
}

TLogAnalyzer::TLinePrefix TLogAnalyzer::CutLinePrefix(std::string_view& text) {
  TLinePrefix prefix;
  prefix.firstToken = ExtractToken(text, " [");
  prefix.threadText = ExtractToken(text, "] ");
  if (timestampFormat_ == tfUndecided) timestampFormat_ = DecideTimestampFormat(text);
  prefix.timestamp = CutPrefix(text, TimestampLength(timestampFormat_));
  return prefix;
}

std::uint32_t TLogAnalyzer::ThreadNumber(std::string_view threadText) { return HexToInt(threadText); }

TDateTime TLogAnalyzer::LineTime(std::string_view timestamp) const {
  return ParseTime(timestamp, timestampFormat_);
}

void TLogAnalyzer::FillLineSession(TLogSession& session, const TLinePrefix& prefix, std::string_view line,
                                   std::int64_t lineNo) const {
  session.Rows.Add(lineNo, line);
  session.FromIP.assign(prefix.firstToken);
  session.ThreadID = ThreadNumber(prefix.threadText);
  session.StartTime = LineTime(prefix.timestamp);
}

void TLogAnalyzer::FreeSession(TLogSession& session) {
  if (!session.open_) return;
  const std::unique_ptr<TLogSession> owned = TakeOut(session);
  ReleaseHeldRow(*owned);
}

std::unique_ptr<TLogSession> TLogAnalyzer::TakeOldestSession() { return TakeOut(*sessions_.front()); }

std::unique_ptr<TLogSession> TLogAnalyzer::TakeOut(TLogSession& session) {
  if (session.foundByThread_) threadIndex_.erase(session.indexedThread_);
  std::unique_ptr<TLogSession> owned = std::move(*session.openPosition_);
  sessions_.erase(session.openPosition_);
  owned->open_ = false;
  owned->foundByThread_ = false;
  return owned;
}

void TLogAnalyzer::StoreSession(TLogSession& session) {
  row_.clear();
  logColumn_ = kNoLogColumn;
  BuildRow(session, row_);
  const TLogRows::TRowLines lines = session.Rows.NextRow();
  const bool details = logColumn_ != kNoLogColumn && row_[logColumn_].kind == TRowValue::Kind::Log;
  if (!details || (!session.heldRow_ && !TLogRows::Long(lines))) {
    if (details) session.Rows.AppendWhole(lines, row_.at(logColumn_).text);
    sink_.store(row_);
    session.Rows.RowStored();
    session.Reset();
    return;
  }
  // Whether this row is the session's last shows only later: it waits, and the row that waited
  // before it is not the last.
  std::unique_ptr<TLogSession::THeldRow> held =
      spareHeldRow_ ? std::move(spareHeldRow_) : std::make_unique<TLogSession::THeldRow>();
  std::swap(held->row, row_);
  held->logColumn = logColumn_;
  held->lines = lines;
  std::unique_ptr<TLogSession::THeldRow> before = std::exchange(session.heldRow_, std::move(held));
  session.Rows.RowStored();
  session.Reset();
  if (before) {
    StoreHeldRow(session, *before, false);
    spareHeldRow_ = std::move(before);
  }
}

void TLogAnalyzer::ReleaseHeldRow(TLogSession& session) {
  if (!session.heldRow_) return;
  std::unique_ptr<TLogSession::THeldRow> held = std::move(session.heldRow_);
  StoreHeldRow(session, *held, true);
  spareHeldRow_ = std::move(held);
}

void TLogAnalyzer::StoreHeldRow(TLogSession& session, TLogSession::THeldRow& held, bool last) {
  std::string& log = held.row.at(held.logColumn).text;
  log.clear();
  // A log past what DecodeLogText reads back, or what the sink's column keeps, would be stored
  // for nothing: the last row is cut too, and once the lines are that long the notes say so.
  const std::size_t limit = std::min(kMaxLogTextSize, sink_.maxLogTextSize());
  const bool tooLong = (last ? held.lines.end : session.Rows.Text().size()) > limit;
  if (last && !tooLong)
    session.Rows.AppendWhole(held.lines, log);
  else
    session.Rows.AppendCut(held.lines, tooLong ? TLogRows::TNote::TooLongToStore : TLogRows::TNote::InLastRow, log);
  sink_.store(held.row);
}

TDay TLogAnalyzer::RowDate(const TLogSession& session) const {
  const TDay day = DayOf(session.StartTime);
  return day > 30000 ? day : LogDate;
}

void TLogAnalyzer::AddSessionColumns(const TLogSession& session, TRow& row) const {
  AddSessionText(row, ServerName);
  row.addText(ThreadIDToHex(session.ThreadID));
  AddSessionText(row, session.FromIP);
  row.addDate(RowDate(session));
  row.addTime(RowTime(session));
}

void TLogAnalyzer::AddLogColumn(const TLogSession&, TRow& row) {
  logColumn_ = row.size();
  if (SaveDetails)
    row.addLog({});
  else
    row.addUnassigned();
}

void TLogAnalyzer::FreeAllSessions() {
  threadIndex_.clear();
  sessions_.clear();
}

}  // namespace kvt
