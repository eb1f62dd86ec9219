#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "db/summary_key_map.h"

namespace kvt {

class Connection;
class TRowBlock;

// One value as SQLite holds it in a summarized smtp column.
struct TSummaryValue {
  enum class Kind : std::uint8_t { Null, Integer, Text, Other };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  std::string_view text;  // UTF-8, valid for the call that hands it over
};

// The summarized columns of one smtp row.
struct TSummaryRow {
  TSummaryValue date, time, server, clientSession, error, size, duration, fromDomain, fromAccount, toDomain,
      toAccount, fromIP;
};

// Adds up SMTP rows in memory under the keys of the four day summary tables (db/summary_tables.h)
// with exactly the values SQLite stores and groups: keys compared byte for byte, NULL its own
// key, the hour as CAST(substr(lg_Time,1,2) AS INTEGER), rows without a day left out, SUM and
// MIN/MAX of the durations over the non-NULL ones. Its rows equal what RebuildSummaryStatements
// makes of the same rows, key for key. A row holding a value it cannot reproduce exactly (a blob,
// a size that is no integer, an odd time) makes its day "inexact": that day must be rebuilt from
// the stored rows instead. One thread at a time.
class TSummaryAggregator {
 public:
  // The sums of one key.
  struct TSums {
    std::int64_t count = 0;
    std::int64_t size = 0;
    std::int64_t duration = 0;
    std::int64_t durationCount = 0;  // sm_Duration, sm_MinDuration and sm_MaxDuration are NULL at 0
    std::int64_t minDuration = 0;
    std::int64_t maxDuration = 0;
  };
  using TMap = TSummaryKeyMap<TSums>;

  // When not 0: past this many keys the aggregator gives up (Inexact) and frees what it holds,
  // so a huge import costs no more memory than this.
  std::size_t keyLimit = 0;

  // Takes a row whose sums are added by the next Flush: the keys of a stretch of rows are built
  // first, then looked up one after the other, which adds up a fifth faster. The row's texts need
  // not outlive the call. Everything but RowsTaken, Days, InexactDays and Inexact waits for
  // the Flush; KeyCount and StoreInto refuse to run before it.
  void Take(const TSummaryRow& row);
  void Flush();
  // The rows of a block as the prepared-insert sink stores them into SQLite (UTF-8 texts, days and
  // times as texts); columns are the block's column names, smtp's.
  void AddBlock(const TRowBlock& block, const std::vector<std::string>& columns);

  std::int64_t RowsTaken() const { return rowsTaken_; }
  std::size_t KeyCount() const;
  // Days with summarized rows (with a day text that is a date), and those among them, or the
  // whole aggregation when a day text is not one, that must be rebuilt from the stored rows.
  const std::set<TDay>& Days() const { return days_; }
  const std::set<TDay>& InexactDays() const { return inexactDays_; }
  bool Inexact() const { return inexact_; }
  void Clear();

  // Appends the summary rows of every day but those of skip through the SQLite connection's own
  // C interface (inside the caller's transaction), day by day. Throws TDbError.
  void StoreInto(Connection& connection, const std::set<TDay>& skip) const;

  // For tests and the writer: each table's rows as (key fields, sums).
  const TMap& Hours() const { return hours_; }
  const TMap& Accounts() const { return accounts_; }
  const TMap& Ips() const { return ips_; }
  // The domain groups: the account groups without the account.
  const TMap& Domains() const { return domains_; }

 private:
  // A row's keys (hour, IP, sender, recipient) in pendingKeys_, built before any of the block's
  // look-ups, with their hashes, and what its sums take.
  struct TPendingRow {
    std::array<std::uint32_t, 4> offsets{}, sizes{};
    std::array<std::uint64_t, 4> hashes{};
    std::uint32_t daySize = 0, commonSize = 0;  // the key's day part, and its server/session/result end
    std::array<std::uint32_t, 2> domainSizes{};  // the domain's field in the sender and recipient keys
    std::int64_t size = 0;
    TSummaryValue duration;
  };
  static bool keyOf(const TSummaryValue& value, std::string& key);
  void reserve();
  void giveUp();
  void requireFlushed() const;
  // Takes a row into the pending ones (false: it adds to no key).
  bool prepare(const TSummaryRow& row);
  static void addTo(TSums& sums, const TPendingRow& row, bool withDurations);
  void addToAccount(const TPendingRow& row, int key);

  TMap hours_, accounts_, domains_, ips_;
  std::vector<std::uint32_t> accountDomains_;  // each account key's domain key, by their positions
  std::set<TDay> days_, inexactDays_;
  bool inexact_ = false;
  std::int64_t rowsTaken_ = 0;
  std::string dayText_;  // the last day seen, and its number
  TDay day_ = 0;
  std::string dateKey_;  // the key field of the last day seen
  std::string common_, domain_;
  std::vector<TPendingRow> pending_;
  std::string pendingKeys_;
};

// One summary or rollup table's rows for AppendSummaryRows: keys as TSummaryAggregator builds them,
// in the order of the table's key columns (SummaryColumnNames).
struct TSummaryTableRows {
  const char* table;
  const TSummaryAggregator::TMap* rows;
};

// Appends the tables' rows through the SQLite connection's own C interface (inside the caller's
// transaction), leaving out the days of skip; severalDays: in the order of their days. Throws
// TDbError.
void AppendSummaryRows(Connection& connection, std::initializer_list<TSummaryTableRows> tables,
                       const std::set<TDay>& skip, bool severalDays);

// The day of a day text as SQLite holds it, when it is one written the way KVT writes days.
bool SummaryDayOfText(std::string_view text, TDay& day);

// Key texts as TSummaryAggregator builds them: each field a tag ('N' NULL, 'I' 8-byte integer,
// 'T' 4-byte length and bytes; the direction of the account and domain keys is its letter alone)
// in the table's key column order. Returns the number of fields; texts point into key.
constexpr std::size_t kMaxKeyFields = 7;
std::size_t DecodeSummaryKey(std::string_view key, std::array<TSummaryValue, kMaxKeyFields>& fields);

// The aggregator of the SMTP import running on a connection, registered by TImportLedger for the
// import's duration so that the row sink storing its rows finds it (the sink is made by the caller,
// the ledger only wraps the import). Any thread.
class TImportSummaryScope {
 public:
  TImportSummaryScope(const Connection& connection, std::shared_ptr<TSummaryAggregator> aggregator);
  ~TImportSummaryScope();
  TImportSummaryScope(const TImportSummaryScope&) = delete;
  TImportSummaryScope& operator=(const TImportSummaryScope&) = delete;

  static std::shared_ptr<TSummaryAggregator> Current(const Connection& connection);

 private:
  const Connection& connection_;
};

}  // namespace kvt
