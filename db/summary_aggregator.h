#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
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

  // The four day tables' sums.
  enum class TPart { Hours, Ips, Accounts, Domains };
  std::size_t KeyCount(TPart part) const;
  // Each key of a part as DecodeSummaryKey reads it, in the order of the table's key columns,
  // with its sums; in no particular order. The key's bytes last for the call.
  void ForEachKey(TPart part, const std::function<void(std::string_view, const TSums&)>& visit) const;

 private:
  // A sum's key is made of small numbers: the day's place among the days of this aggregation,
  // and the ids its values got when they first came (their key bytes kept once, in a map of
  // their own). A row so costs a look-up of a 64-bit key in each sum's table instead of building,
  // hashing and comparing a key of several dozen bytes.
  //
  // The sums of an IP, account or domain key fit half a cache line (they need no minimum or
  // maximum): these tables hold tens of thousands of keys a day, and a look-up reads one slot. A
  // count past 32 bits gives the aggregation up.
  struct TCounts {
    std::int64_t size = 0;
    std::int64_t duration = 0;
    std::uint32_t count = 0;
    std::uint32_t durationCount = 0;
  };
  using TValueIds = TSummaryKeyMap<std::uint32_t>;
  // A row's sum keys (hour, IP, sender, recipient), built before any of the stretch's look-ups,
  // and what its sums take.
  struct TPendingRow {
    std::array<std::uint64_t, 4> keys{};
    std::int64_t size = 0;
    TSummaryValue duration;
  };
  static bool keyOf(const TSummaryValue& value, std::string& key);
  void reserve();
  void giveUp();
  void requireFlushed() const;
  // Takes a row into the pending ones (false: it adds to no key).
  bool prepare(const TSummaryRow& row);
  bool startDay(std::string_view text);
  // The text of the day at a place (its key field without the tag and length).
  std::string_view dayText(std::size_t place) const { return std::string_view(dayKeys_[place]).substr(5); }
  void markDayInexact();
  // The id of a (domain, account) pair; its domain's id is the pair's value in accountIds_.
  bool accountIdOf(const TSummaryValue& domain, const TSummaryValue& account, std::uint32_t& id);
  static void addTo(TSums& sums, const TPendingRow& row);
  void addTo(TCounts& counts, const TPendingRow& row);
  void addToAccount(std::uint64_t key, const TPendingRow& row);
  // A sum key's fields (see kDayShift in the source); hourCode only for hours, recipient only for
  // accounts and domains.
  struct TKeyParts {
    std::size_t place = 0;  // the day's, in dayKeys_
    std::int64_t hourCode = 0;  // 0 NULL, else the hour + 1
    bool recipient = false;
    std::size_t common = 0;  // in commonIds_
    std::size_t id = 0;  // in ipIds_, accountIds_ or domainIds_
  };
  static TKeyParts unpack(TPart part, std::uint64_t key);
  // The key bytes of a part's sum key, as DecodeSummaryKey reads them.
  void appendKeyText(TPart part, std::uint64_t key, std::string& text) const;
  // The key fields of a part's sum key, in the order of the table's key columns, into fields
  // (room for kMaxKeyFields); returns their count. Texts point into the maps of ids.
  struct TDecodedIds;
  std::size_t keyFields(TPart part, std::uint64_t key, const TDecodedIds& ids, TSummaryValue* fields) const;
  // visit(key, sums) for each sum key of a part.
  template <class TVisit>
  void forEachSum(TPart part, TVisit&& visit) const;

  TSummaryIdMap<TSums> hours_;
  TSummaryIdMap<TCounts> accounts_, domains_, ips_;
  bool overflowed_ = false;  // a count past 32 bits
  TValueIds commonIds_;   // server, session type and result code, the end of every key
  TValueIds ipIds_;
  TValueIds accountIds_;  // domain and account; the value: the domain's id in domainIds_
  TValueIds domainIds_;
  std::vector<std::string> dayKeys_;  // the key field of each day, by its place
  std::map<TDay, std::uint32_t> dayPlaces_;
  std::set<TDay> days_, inexactDays_;
  bool inexact_ = false;
  std::int64_t rowsTaken_ = 0;
  std::uint32_t dayPlace_ = 0;  // the last day seen, its place, and whether it is inexact
  TDay day_ = 0;
  bool dayInexact_ = false;
  std::string scratch_;
  std::vector<TPendingRow> pending_;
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
