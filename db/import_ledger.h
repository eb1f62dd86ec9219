#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "core/log_types.h"
#include "db/file_fingerprint.h"

namespace kvt {

class Connection;
struct TQueryResult;

// One file import as the ledger "imports" holds it.
struct TImportRecord {
  static constexpr const char* kRunning = "running";
  static constexpr const char* kDone = "done";
  static constexpr const char* kFailed = "failed";

  qint64 id = 0;
  TLogType logType = ltSMTP;
  QString server;
  QString program;  // "kvtimp" or "KVT"
  QString fileName;
  qint64 fileSize = 0;
  QString headHash;
  QString fingerprint;
  TDay day = 0;      // the first day of its rows (before they are stored: the day expected)
  TDay lastDay = 0;  // the last day of its rows; 0 when none was recorded
  QDateTime started;
  QDateTime ended;
  QString state;
  qint64 rows = 0;
  std::optional<qint64> firstAI;
  std::optional<qint64> lastAI;  // none while running, or after a run that was killed

  bool Finished() const { return state == QLatin1String(kDone); }
  // The last day it covers: lastDay, or day when it has none.
  TDay LastDay() const { return lastDay != 0 ? lastDay : day; }
};

// What one file import is recorded with.
struct TImportSource {
  TLogType logType = ltSMTP;
  QString server;
  QString program;
  TDay day = 0;                           // the day the log is expected to begin with
  QString fileName;                       // as shown; the fingerprint's file when there is one
  std::optional<TFileFingerprint> print;  // none when the file cannot be read
};

// Before a file is imported: whether an earlier import already holds it, and which earlier
// imports of the same log must lose their rows first.
struct TImportDecision {
  // A finished import of the same content (under this name when there is one, else under the
  // name of the copy that was imported).
  std::optional<TImportRecord> alreadyImported;
  bool importedUnderAnotherName = false;  // alreadyImported is a copy's import
  // The earlier imports of this log: unfinished, changed in place (grown, cut, edited) or
  // re-imported.
  std::vector<TImportRecord> replaced;
};

// The import ledger: which files were imported into which log table, when, by which program,
// with how many rows and the range of row numbers (AI) they stored, so an importer can tell a
// file it has stored already and take out the rows of an earlier, unfinished or outgrown import.
// Every deletion of log rows goes through here, so the ledger never points at rows that are gone.
// Runs its statements on the given connection; the caller's thread waits for them.
class TImportLedger {
 public:
  static constexpr const char* kTableName = "imports";
  static constexpr const char* kProgramImporter = "kvtimp";
  static constexpr const char* kProgramDesktop = "KVT";

  explicit TImportLedger(Connection& connection);

  // A database made before the ledger existed gets it, empty; a ledger of an older version gets
  // its newer columns. Safe while another program does the same.
  void EnsureTable();

  // A log is known by its content (the fingerprint: a copy under another name is the same log)
  // and by what it is: the same log type, server and path, beginning with the same day
  // (source.day) or still beginning as the earlier import read it. Content imported already
  // is skipped; an earlier import of the same log with other content is replaced. reimport:
  // every earlier import of the log is replaced, none skips it.
  TImportDecision Decide(const TImportSource& source, bool reimport);

  // Records the import of one file around import, which stores its rows and counts them in
  // rowsStored (also when it fails). The log table is locked (MySQL) or the import is one
  // transaction (SQLite) while import runs, so the rows it stores are one range of keys. The
  // record is "running" until import returns ("done") or throws ("failed"; the error is
  // rethrown). The record's days become those of the rows stored: the first (im_Day) and the
  // last (im_LastDay); without rows it keeps source.day. Returns the rows stored. An SMTP import
  // on SQLite that stores its rows through a row sink made on this connection (begun inside
  // import, finished before it returns) has its summaries added up on the way in; any other is
  // summarized from the stored rows.
  long long Record(const TImportSource& source, const std::function<void(long long& rowsStored)>& import);

  // The one place where the rows of an import go: its log rows by their key range, then its
  // ledger row. An import without an end (its program was killed) reaches up to the next import
  // of the same table, or to the end of the table.
  void DeleteImport(const TImportRecord& import);

  // The deletions of days and tables, with the ledger rows of what they delete.
  void DeleteLogDay(int tableMask, TDay day, const std::optional<QString>& server = std::nullopt);
  void DeleteLogYear(int year, const std::optional<QString>& server = std::nullopt);
  // Rows older than days before the machine's local date; throws as DeleteLogsOlderThan.
  void DeleteLogsOlderThan(TLogType logType, int days);
  void EmptyLogTable(TLogType logType);

  std::vector<TImportRecord> ImportsOfDay(TDay day, const std::optional<QString>& server = std::nullopt);

 private:
  qint64 maxKey(TLogType logType);
  // The first and last day of the rows with keys firstAI to lastAI; nullopt without rows.
  std::optional<std::pair<TDay, TDay>> daysOfKeys(TLogType logType, qint64 firstAI, qint64 lastAI);
  // Removes the type's ledger rows that match dayCondition or whose rows are all gone.
  void forgetImports(TLogType logType, const QString& dayCondition);
  qint64 insertRunning(const TImportSource& source, qint64 firstAI);
  void execute(const QString& sql);
  void run(const QStringList& statements);

  Connection& connection_;
};

// The ledger's select of one day's imports, oldest first, with its bound values.
QString ImportsOfDaySql(TSQLSyntax syntax, TDay day, const std::optional<QString>& server, QVariantList& params);
// The days of year with an import that did not finish (failed, or still running / killed).
QString UnfinishedImportDaysSql(TSQLSyntax syntax, int year, const std::optional<QString>& server,
                                QVariantList& params);
// Records from the rows of ImportsOfDaySql.
std::vector<TImportRecord> ReadImportRecords(const TQueryResult& result);
// The server name as rows and the ledger store it (its first four characters).
QString StoredServerName(const QString& server);

}  // namespace kvt
