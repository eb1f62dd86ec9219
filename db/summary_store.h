#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>
#include <vector>

#include "core/date_time.h"

namespace kvt {

class Connection;
class TSummaryAggregator;

// What a reader needs to know before answering from the summaries (db/summary_tables.h).
struct TSummaryFreshness {
  bool built = false;                // a mark exists: the summaries are kept for this database
  std::vector<TDay> unsummarized;    // days of the range the summaries do not hold exactly, ascending

  // The summaries answer for the range only when they are built and hold every day of it.
  bool Usable() const { return built && unsummarized.empty(); }
};

// Keeps the SMTP summary tables of one connection's database: created for an older database,
// added to by imports, recomputed after deletions. Every method runs inside the caller's
// transaction or table lock; none opens one (see TSummaryTransaction).
class TSummaryStore {
 public:
  explicit TSummaryStore(Connection& connection);

  // A database made before the summaries existed gets the empty tables and the triggers, without
  // a mark (every answer raw until a rebuild or the next import). Needs the smtp table; does
  // nothing without it. A summary table dropped by hand is made again (a day table: without the
  // mark; a rollup: no month sealed), triggers of an earlier version are replaced, and missing
  // ones made again (none at all: the mark goes, what changed meanwhile is unknown). Safe when
  // another writer creates the same at the same time.
  void EnsureTables();
  bool TablesExist();
  // With a new, empty smtp table: fresh summaries with the mark at 0 (leftovers of a smtp table
  // dropped by hand are emptied). Safe when several importers create a new database at once:
  // what another made stays, and sums are emptied only while smtp has no row.
  void CreateForNewTable();
  // sm_LastAI; none when the summaries were never built.
  std::optional<qint64> Mark();

  // After an import stored the smtp keys firstAI to lastAI (inside its lock or transaction): the
  // days of those rows are rebuilt, except days already dirty, and the mark moves to lastAI.
  // Rows stored outside KVT since the mark make their days dirty first. On a database without a
  // mark, every day that had rows before becomes dirty: the import builds only its own days
  // (a full rebuild of a long history is "kvtreport summarize", not part of an import).
  void SummarizeImport(qint64 firstAI, qint64 lastAI);
  // The same with the import's rows added up in memory on their way in (SQLite): their sums are
  // appended to the summaries of their days (readers add up the rows of a key). Days the
  // aggregator cannot reproduce exactly, and every day when it does not hold exactly the rows
  // firstAI to lastAI, are rebuilt from the stored rows as above. rowsChanged: the rows the import's
  // connection changed while it stored them (SQLite's count, triggers' changes included), when the
  // caller counted them; as many as the aggregator took, in a key span of as many, vouch for the
  // stored rows without counting them again.
  void SummarizeImport(qint64 firstAI, qint64 lastAI, const TSummaryAggregator* rows,
                       std::optional<qint64> rowsChanged = std::nullopt);

  // The days of the smtp rows with keys firstAI to lastAI (to the end without one) of the server.
  std::vector<TDay> DaysOfKeys(qint64 firstAI, std::optional<qint64> lastAI, const QString& server);
  // After a deletion: the days are recomputed from the rows left. Nothing when never built.
  void RebuildDays(const std::vector<TDay>& days);
  void RebuildRange(std::optional<TDay> first, std::optional<TDay> last);
  // After the smtp table was emptied: no summaries, mark 0.
  void Empty();
  // The mark at the highest key (built from now on).
  void SetMark();

 private:
  void run(const QStringList& statements);
  // Each statement; "already exists" (another writer was first) is success.
  void runCreating(const QStringList& statements);
  // Made again where missing or of an earlier version; markNeedsThem: none of them there means
  // changes went unseen, and the mark goes.
  void ensureTriggers(bool markNeedsThem);
  // name (lower case) -> its text as the engine keeps it; listed false where they cannot be read.
  std::map<QString, QString> triggersOnSmtp(bool& listed);
  // The days of rows (a condition on smtp) that are no valid date: dirty.
  void markUnreadableDays(const QString& rows);
  std::vector<TDay> days(const QString& sql);
  bool holdsExactly(const TSummaryAggregator& rows, qint64 firstAI, qint64 lastAI, std::optional<qint64> rowsChanged);
  void markClean(TDay day);

  Connection& connection_;
};

// A stored day as a day; none for NULL and for a value that is no valid date ('', '2024-11-31',
// '30.11.2024', MySQL's '0000-00-00'): such rows are never summarized.
std::optional<TDay> SummaryDayOfValue(const QVariant& value);

// The freshness of the days first to last (either open) as the summaries hold them.
TSummaryFreshness ReadSummaryFreshness(Connection& connection, std::optional<TDay> first, std::optional<TDay> last);

// One transaction of the dialect around maintenance (SQLite "BEGIN IMMEDIATE", MySQL and
// MSSQLServer their transactions; MSAccess none): committed by Commit, rolled back when left
// without it.
class TSummaryTransaction {
 public:
  explicit TSummaryTransaction(Connection& connection);
  ~TSummaryTransaction();
  TSummaryTransaction(const TSummaryTransaction&) = delete;
  TSummaryTransaction& operator=(const TSummaryTransaction&) = delete;
  void Commit();

 private:
  Connection& connection_;
  bool open_ = false;
};

}  // namespace kvt
