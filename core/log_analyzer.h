#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/date_time.h"
#include "core/log_session.h"
#include "core/log_types.h"
#include "core/row.h"
#include "core/row_sink.h"

namespace kvt {

// Progress of a running analysis, reported every few thousand lines.
struct TAnalyzeProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t fileSize = 0;
  std::int64_t linesRead = 0;
  std::int64_t rowsStored = 0;
};

// The common machinery of the four analyzers: reads a file line by line, cuts the common line
// prefix, keeps the sessions of open threads, records failing lines in RowErrors and hands
// finished rows to a row sink. Derived analyzers add their line grammar, session fields and
// columns. One analyzer is used from one thread at a time.
class TLogAnalyzer {
 public:
  explicit TLogAnalyzer(TRowSink& sink) : sink_(sink) {}
  virtual ~TLogAnalyzer();
  TLogAnalyzer(const TLogAnalyzer&) = delete;
  TLogAnalyzer& operator=(const TLogAnalyzer&) = delete;

  std::string ServerName;
  bool SaveDetails = true;
  bool AsyncImport = false;
  TDay LogDate = 0;  // the file's day, for sessions whose timestamps carry no date

  // Called every few thousand lines; returning false cancels the analysis at that line.
  std::function<bool(const TAnalyzeProgress&)> OnProgress;

  // Analyzes one file; true when the whole file was processed, false when cancelled. Throws
  // TError when the file cannot be read, the table cannot be used, or the last rows cannot be
  // stored. Errors of single lines go to RowErrors and the analysis goes on.
  bool Analyze(const std::string& fileName);

  virtual TLogType LogType() const = 0;
  virtual const TTableSpec& TableSpec() const = 0;

  // The open sessions, oldest first.
  using TSessionList = std::list<std::unique_ptr<TLogSession>>;
  const TSessionList& Sessions() const { return sessions_; }
  int TimestampFormat() const { return timestampFormat_; }

 protected:
  // " SMTP log filename." and so on, ending the "Importing" line.
  virtual const char* ImportingSuffix() const = 0;
  // One line as read (control bytes already "?"); lineNo is 1-based. Throwing makes it a row error.
  virtual void AnalyzeLine(std::string_view line, std::int64_t lineNo) = 0;
  // End of file: the session has been taken out of Sessions; store it or drop it.
  virtual void EndOfFile(TLogSession& session) = 0;
  // The session's current message as a row, in INSERT column order.
  virtual void BuildRow(TLogSession& session, TRow& row) = 0;

  // Shorter lines carry no whole prefix (the SMTP log makes them row errors, the POP3 log skips
  // them).
  static constexpr std::size_t kMinLineLength = 20;
  // Takes " Client session " (the first character, the words and their blank) off a line's text
  // that starts with it.
  static void CutClientSessionWords(std::string_view& text) { text.remove_prefix(std::min<std::size_t>(15, text.size())); }

  // The common line prefix "<token> [<thread>] <timestamp> <text>".
  struct TLinePrefix {
    std::string_view firstToken;
    std::string_view threadText;
    std::string_view timestamp;
  };
  // Cuts token, thread text and timestamp off text (deciding the file's timestamp format on the
  // first call); text keeps the rest, leading blanks not removed.
  TLinePrefix CutLinePrefix(std::string_view& text);
  // The thread text read as hexadecimal (TConversionError otherwise).
  static std::uint32_t ThreadNumber(std::string_view threadText);
  // The time of a timestamp text in the file's format.
  TDateTime LineTime(std::string_view timestamp) const;

  // The open session of the thread, or a new one of type T appended to Sessions. Found through
  // a hash index, so a log with very many open threads costs no more per line than a quiet one.
  // Sessions from CreateSession are not found here (their thread number is set after creation).
  template <class T>
  T& FindOrCreateSession(std::uint32_t threadID) {
    if (const auto found = threadIndex_.find(threadID); found != threadIndex_.end())
      return static_cast<T&>(*found->second);
    T& created = CreateSession<T>(threadID);
    threadIndex_.emplace(threadID, &created);
    created.foundByThread_ = true;
    created.indexedThread_ = threadID;
    return created;
  }
  // Always a new session appended to Sessions: one-line logs want a session of their own even
  // when a failed earlier line left one with the same thread number behind.
  template <class T>
  T& CreateSession(std::uint32_t threadID) {
    auto created = std::make_unique<T>(threadID);
    created->Analyzer = this;
    if (!SaveDetails) created->Rows.CountOnly();
    T& result = *created;
    sessions_.push_back(std::move(created));
    result.openPosition_ = std::prev(sessions_.end());
    result.open_ = true;
    return result;
  }
  // The session of a one-line log (anti-spam, anti-virus): always a new one, holding the line's
  // copy, peer address, thread number and time (in this order, so a bad thread or time leaves
  // the session with what was read before).
  template <class T>
  T& CreateLineSession(const TLinePrefix& prefix, std::string_view line, std::int64_t lineNo) {
    T& session = CreateSession<T>(0);
    FillLineSession(session, prefix, line, lineNo);
    return session;
  }
  // Takes the session out of Sessions and frees it (nothing when it is no longer there); a row
  // it holds back is stored as its last.
  void FreeSession(TLogSession& session);
  // Stores the session's current message as one row, then Resets the session. A row of a long
  // session (TLogRows::Long) is held back until the session's next row or its end: only its
  // last row stores all its lines, the others a cut log.
  void StoreSession(TLogSession& session);

  // Row values shared by all analyzers.
  // The first five columns of every table: server, thread id, peer address, date and time.
  void AddSessionColumns(const TLogSession& session, TRow& row) const;
  TDay RowDate(const TLogSession& session) const;  // day of StartTime when it has one, else LogDate
  static int RowTime(const TLogSession& session) { return SecondsOfDay(session.StartTime); }
  static std::int64_t Duration(const TLogSession& session) { return session.EndTime - session.StartTime + 1; }
  // The log column: the session's lines when SaveDetails (filled in by StoreSession),
  // otherwise Unassigned.
  void AddLogColumn(const TLogSession& session, TRow& row);
  // A text of a session that may store many rows, cut to what its column holds.
  static void AddSessionText(TRow& row, std::string_view text) { row.addText(text.substr(0, TRow::kMaxText)); }

 private:
  void FillLineSession(TLogSession& session, const TLinePrefix& prefix, std::string_view line,
                       std::int64_t lineNo) const;
  // Take a session out of Sessions (and out of the thread index); the caller owns it.
  std::unique_ptr<TLogSession> TakeOldestSession();
  std::unique_ptr<TLogSession> TakeOut(TLogSession& session);
  void FreeAllSessions();
  // Stores the row the session holds back, if any, as the session's last.
  void ReleaseHeldRow(TLogSession& session);
  void StoreHeldRow(TLogSession& session, TLogSession::THeldRow& held, bool last);

  TRowSink& sink_;
  TSessionList sessions_;  // creation order: the end of a file stores the oldest first
  std::unordered_map<std::uint32_t, TLogSession*> threadIndex_;  // thread number -> its open session
  TRow row_;
  static constexpr std::size_t kNoLogColumn = static_cast<std::size_t>(-1);
  std::size_t logColumn_ = kNoLogColumn;  // of row_
  std::unique_ptr<TLogSession::THeldRow> spareHeldRow_;  // keeps its strings' capacity
  int timestampFormat_ = 0;
};

}  // namespace kvt
