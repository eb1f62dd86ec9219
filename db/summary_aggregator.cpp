#include "db/summary_aggregator.h"

#include <sqlite3.h>

#include <QSqlDatabase>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/row.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/row_block.h"
#include "db/sqlite_statement.h"
#include "db/summary_tables.h"

namespace kvt {

namespace {

void appendInteger(std::string& key, std::int64_t value) {
  key.push_back('I');
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

void appendText(std::string& key, std::string_view text) {
  key.push_back('T');
  const auto size = static_cast<std::uint32_t>(text.size());
  char bytes[sizeof size];
  std::memcpy(bytes, &size, sizeof size);
  key.append(bytes, sizeof size);
  key.append(text);
}

// CAST(substr(time,1,2) AS INTEGER) for the times SQLite holds: "hh..." gives hh, "h..." h; any
// other start (signs, blanks, letters) is left to SQLite itself.
bool HourOf(const TSummaryValue& time, TSummaryValue& hour) {
  if (time.kind == TSummaryValue::Kind::Null) {
    hour = {};
    return true;
  }
  if (time.kind != TSummaryValue::Kind::Text || time.text.empty()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view t = time.text;
  if (!digit(t[0])) return false;
  hour.kind = TSummaryValue::Kind::Integer;
  hour.integer = t[0] - '0';
  if (t.size() > 1 && digit(t[1])) hour.integer = hour.integer * 10 + (t[1] - '0');
  return true;
}


TSummaryValue ValueOfCell(const TRowBlock& block, std::size_t row, int column) {
  TSummaryValue value;
  if (column < 0) {
    // Not inserted: the column's default, which the caller's rebuild knows better.
    value.kind = TSummaryValue::Kind::Other;
    return value;
  }
  const TRowBlock::TCell& cell = block.Cell(row, std::size_t(column));
  switch (cell.kind) {
    case TRowValue::Kind::Null:
    case TRowValue::Kind::Unassigned:
      break;
    case TRowValue::Kind::Text:
      value.kind = TSummaryValue::Kind::Text;
      value.text = block.Text(cell);
      break;
    case TRowValue::Kind::Integer:
    case TRowValue::Kind::QuotedInteger:
      value.kind = TSummaryValue::Kind::Integer;
      value.integer = cell.integer;
      break;
    default:
      value.kind = TSummaryValue::Kind::Other;
      break;
  }
  return value;
}

// The smtp columns a summary reads, in TSummaryRow's order.
constexpr const char* kColumns[] = {"lg_Date",       "lg_Time",        "lg_Server",     "lg_ClientSession",
                                    "lg_Error",      "lg_Size",        "lg_Duration",   "lg_FromDomain",
                                    "lg_FromAccount", "lg_ToDomain",   "lg_ToAccount",  "lg_FromIP"};

bool SameName(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool SummaryDayOfText(std::string_view text, TDay& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < lengths[p]; ++i) {
      const char c = text[starts[p] + i];
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  return TryEncodeDate(parts[0], parts[1], parts[2], day) && FormatDay(day) == text;
}

bool TSummaryAggregator::keyOf(const TSummaryValue& value, std::string& key) {
  switch (value.kind) {
    case TSummaryValue::Kind::Null:
      key.push_back('N');
      return true;
    case TSummaryValue::Kind::Integer:
      appendInteger(key, value.integer);
      return true;
    case TSummaryValue::Kind::Text:
      appendText(key, value.text);
      return true;
    case TSummaryValue::Kind::Other:
      break;
  }
  return false;
}

void TSummaryAggregator::addTo(TSums& sums, const TPendingRow& row, bool withDurations) {
  ++sums.count;
  sums.size += row.size;
  if (row.duration.kind != TSummaryValue::Kind::Integer) return;
  const std::int64_t duration = row.duration.integer;
  sums.duration += duration;
  if (withDurations) {
    if (sums.durationCount == 0 || duration < sums.minDuration) sums.minDuration = duration;
    if (sums.durationCount == 0 || duration > sums.maxDuration) sums.maxDuration = duration;
  }
  ++sums.durationCount;
}

// An account key remembers its domain key (the same key without the account) when it first
// comes, so a row adds to its domain without a look-up of its own.
void TSummaryAggregator::addToAccount(const TPendingRow& row, int key) {
  const std::string_view accountKey = std::string_view(pendingKeys_).substr(row.offsets[key], row.sizes[key]);
  const auto [account, added] = accounts_.Emplace(accountKey, row.hashes[key]);
  if (added) {
    // The day, the direction and the domain, then the end.
    domain_.assign(accountKey.substr(0, row.daySize + 1 + row.domainSizes[key - 2]));
    domain_ += accountKey.substr(accountKey.size() - row.commonSize);
    accountDomains_.push_back(std::uint32_t(domains_.Emplace(domain_).first));
  }
  addTo(accounts_.At(account), row, false);
  addTo(domains_.At(accountDomains_[account]), row, false);
}

void TSummaryAggregator::giveUp() {
  inexact_ = true;
  for (TMap* map : {&hours_, &accounts_, &domains_, &ips_}) *map = TMap();
  std::vector<std::uint32_t>().swap(accountDomains_);
  pending_.clear();
  pendingKeys_.clear();
}

bool TSummaryAggregator::prepare(const TSummaryRow& row) {
  ++rowsTaken_;
  if (inexact_) return false;  // every day is rebuilt from the stored rows anyway
  if (row.date.kind == TSummaryValue::Kind::Null) return false;  // never summarized
  if (row.date.kind != TSummaryValue::Kind::Text) {
    inexact_ = true;
    return false;
  }
  if (row.date.text != dayText_) {
    if (days_.empty()) reserve();
    TDay day = 0;
    if (!SummaryDayOfText(row.date.text, day)) {
      inexact_ = true;
      return false;
    }
    dayText_.assign(row.date.text);
    day_ = day;
    days_.insert(day);
    dateKey_.clear();
    appendText(dateKey_, dayText_);
  }
  if (inexactDays_.count(day_)) return false;

  TSummaryValue hour;
  const bool exact = HourOf(row.time, hour) && row.size.kind == TSummaryValue::Kind::Integer &&
                     (row.duration.kind == TSummaryValue::Kind::Integer ||
                      row.duration.kind == TSummaryValue::Kind::Null);
  common_.clear();  // server, session type, result code: the end of every key
  if (!exact || !keyOf(row.server, common_) || !keyOf(row.clientSession, common_) || !keyOf(row.error, common_)) {
    inexactDays_.insert(day_);
    return false;
  }
  // The keys go straight into the pending keys' buffer, kept from block to block: a row costs
  // no allocation. A block's keys are all built before any is looked up: the look-ups then run
  // back to back, and adding up an import costs a fifth less.
  const std::size_t start = pendingKeys_.size();
  TPendingRow pending;
  const auto key = [&](int k, char direction, const TSummaryValue& first, const TSummaryValue* second) {
    pending.offsets[k] = std::uint32_t(pendingKeys_.size());
    pendingKeys_ += dateKey_;
    if (direction) pendingKeys_.push_back(direction);
    const std::size_t firstAt = pendingKeys_.size();
    if (!keyOf(first, pendingKeys_)) return false;
    if (direction) pending.domainSizes[k - 2] = std::uint32_t(pendingKeys_.size() - firstAt);
    if (second && !keyOf(*second, pendingKeys_)) return false;
    pendingKeys_ += common_;
    pending.sizes[k] = std::uint32_t(pendingKeys_.size() - pending.offsets[k]);
    pending.hashes[k] = TMap::HashOf(std::string_view(pendingKeys_).substr(pending.offsets[k], pending.sizes[k]));
    return true;
  };
  if (!key(0, 0, hour, nullptr) || !key(1, 0, row.fromIP, nullptr) || !key(2, 'S', row.fromDomain, &row.fromAccount) ||
      !key(3, 'R', row.toDomain, &row.toAccount)) {
    pendingKeys_.resize(start);
    inexactDays_.insert(day_);
    return false;
  }
  pending.daySize = std::uint32_t(dateKey_.size());
  pending.commonSize = std::uint32_t(common_.size());
  pending.size = row.size.integer;
  pending.duration = row.duration;
  pending_.push_back(pending);
  return true;
}

void TSummaryAggregator::Flush() {
  const std::string_view keys(pendingKeys_);
  const auto key = [&](const TPendingRow& row, int k) { return keys.substr(row.offsets[k], row.sizes[k]); };
  if (!inexact_)
    for (const TPendingRow& row : pending_) {
      addTo(hours_.At(hours_.Emplace(key(row, 0), row.hashes[0]).first), row, true);
      addTo(ips_.At(ips_.Emplace(key(row, 1), row.hashes[1]).first), row, false);
      addToAccount(row, 2);
      addToAccount(row, 3);
    }
  pending_.clear();
  pendingKeys_.clear();
  if (keyLimit && KeyCount() > keyLimit) giveUp();
}

void TSummaryAggregator::Take(const TSummaryRow& row) {
  // A bounded stretch: its keys stay in the processor's caches until they are looked up.
  constexpr std::size_t kPendingRows = 4096;
  if (prepare(row) && pending_.size() >= kPendingRows) Flush();
}

std::size_t TSummaryAggregator::KeyCount() const {
  requireFlushed();
  return hours_.size() + accounts_.size() + domains_.size() + ips_.size();
}

void TSummaryAggregator::requireFlushed() const {
  if (!pending_.empty()) throw std::logic_error("Summary rows taken without a Flush.");
}

// Room for a busy day's keys from the start: growing a map rehashes every key it holds.
void TSummaryAggregator::reserve() {
  hours_.reserve(1024);
  ips_.reserve(16384);
  accounts_.reserve(32768);
  accountDomains_.reserve(32768);
  domains_.reserve(8192);
}

void TSummaryAggregator::AddBlock(const TRowBlock& block, const std::vector<std::string>& columns) {
  int positions[std::size(kColumns)];
  for (std::size_t c = 0; c < std::size(kColumns); ++c) {
    positions[c] = -1;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameName(columns[i], kColumns[c])) positions[c] = int(i);
  }
  TSummaryRow row;
  TSummaryValue* fields[] = {&row.date,       &row.time,        &row.server,     &row.clientSession,
                             &row.error,      &row.size,        &row.duration,   &row.fromDomain,
                             &row.fromAccount, &row.toDomain,   &row.toAccount,  &row.fromIP};
  for (std::size_t r = 0; r < block.RowCount(); ++r) {
    for (std::size_t c = 0; c < std::size(kColumns); ++c) *fields[c] = ValueOfCell(block, r, positions[c]);
    Take(row);
  }
  Flush();
}

void TSummaryAggregator::Clear() {
  for (TMap* map : {&hours_, &accounts_, &domains_, &ips_}) *map = TMap();
  std::vector<std::uint32_t>().swap(accountDomains_);
  pending_.clear();
  pendingKeys_.clear();
  days_.clear();
  inexactDays_.clear();
  inexact_ = false;
  rowsTaken_ = 0;
  dayText_.clear();
}

std::size_t DecodeSummaryKey(std::string_view key, std::array<TSummaryValue, kMaxKeyFields>& fields) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < key.size() && count < fields.size()) {
    TSummaryValue& value = fields[count++];
    value = {};
    const char tag = key[at++];
    switch (tag) {
      case 'N':
        break;
      case 'I':
        value.kind = TSummaryValue::Kind::Integer;
        std::memcpy(&value.integer, key.data() + at, sizeof value.integer);
        at += sizeof value.integer;
        break;
      case 'T': {
        std::uint32_t size = 0;
        std::memcpy(&size, key.data() + at, sizeof size);
        at += sizeof size;
        value.kind = TSummaryValue::Kind::Text;
        value.text = key.substr(at, size);
        at += size;
        break;
      }
      default:  // the direction letter of the account and domain keys, untagged
        value.kind = TSummaryValue::Kind::Text;
        value.text = key.substr(at - 1, 1);
        break;
    }
  }
  return count;
}

namespace {

sqlite3* HandleOf(QSqlDatabase& db) {
  sqlite3* handle = TSqliteStatement::Handle(db);
  if (!handle) throw TDbError("The summaries are added up only on SQLite.");
  return handle;
}

// One prepared statement through SQLite's C interface.
class TSummaryInsert {
 public:
  TSummaryInsert(sqlite3* handle, const std::string& sql) : handle_(handle) {
    if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &statement_, nullptr) != SQLITE_OK) fail();
  }
  ~TSummaryInsert() { sqlite3_finalize(statement_); }
  TSummaryInsert(const TSummaryInsert&) = delete;
  TSummaryInsert& operator=(const TSummaryInsert&) = delete;

  void Bind(int position, const TSummaryValue& value) {
    int result = SQLITE_OK;
    if (value.kind == TSummaryValue::Kind::Integer)
      result = sqlite3_bind_int64(statement_, position, value.integer);
    else if (value.kind == TSummaryValue::Kind::Text)
      result = sqlite3_bind_text(statement_, position, value.text.data(), int(value.text.size()), SQLITE_STATIC);
    else
      result = sqlite3_bind_null(statement_, position);
    if (result != SQLITE_OK) fail();
  }
  void Bind(int position, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, position, value) != SQLITE_OK) fail();
  }
  void BindNull(int position) {
    if (sqlite3_bind_null(statement_, position) != SQLITE_OK) fail();
  }
  void Run() {
    if (sqlite3_step(statement_) != SQLITE_DONE) fail();
    sqlite3_reset(statement_);
  }

 private:
  [[noreturn]] void fail() {
    const std::string message = sqlite3_errmsg(handle_);
    if (statement_) sqlite3_reset(statement_);
    throw TDbError(message);
  }
  sqlite3* handle_;
  sqlite3_stmt* statement_ = nullptr;
};

// "INSERT INTO table(columns) VALUES(?,...),(?,...)" for rows rows of fields values each.
std::string InsertText(const char* table, const char* columns, int fields, int rows) {
  std::string row = "(?";
  for (int f = 1; f < fields; ++f) row += ",?";
  row += ')';
  std::string sql = std::string("INSERT INTO ") + table + '(' + columns + ") VALUES" + row;
  for (int r = 1; r < rows; ++r) sql += ',' + row;
  return sql;
}

// Rows go in batches of this many per statement: one step of the statement per batch instead of
// one per row halves what writing the summaries costs an import.
constexpr int kRowsPerInsert = 64;

// Inserts a table's rows, day by day (the day index is filled in its own order): the key fields,
// then count, size, duration (NULL without one) and, for the hour table, the duration count,
// minimum and maximum.
void InsertRows(sqlite3* handle, const char* table, const char* columns, const TSummaryAggregator::TMap& rows,
                bool withDurations, const std::set<TDay>& skip, bool severalDays) {
  using TRow = TSummaryAggregator::TMap::value_type;
  std::vector<const TRow*> order;
  order.reserve(rows.size());
  for (const TRow& row : rows) order.push_back(&row);
  // Every key starts with its day, so keys compare by day first.
  if (severalDays) std::sort(order.begin(), order.end(), [](const TRow* a, const TRow* b) { return a->first < b->first; });

  struct TEntry {
    std::array<TSummaryValue, kMaxKeyFields> fields;
    std::size_t fieldCount = 0;
    const TSummaryAggregator::TSums* sums = nullptr;
  };
  // Decodes the rows in order, leaving out the days of skip, a batch at a time.
  std::size_t next = 0;
  std::string lastDay;
  bool skipped = false;
  const auto take = [&](TEntry& entry) {
    for (; next < order.size(); ++next) {
      const TRow& row = *order[next];
      entry.fieldCount = DecodeSummaryKey(row.first, entry.fields);
      entry.sums = &row.second;
      if (!skip.empty() && entry.fields.front().text != lastDay) {
        lastDay.assign(entry.fields.front().text);
        TDay day = 0;
        skipped = SummaryDayOfText(lastDay, day) && skip.count(day);
      }
      if (!skipped) {
        ++next;
        return true;
      }
    }
    return false;
  };
  std::array<TEntry, kRowsPerInsert> batch;
  const auto fill = [&] {
    std::size_t count = 0;
    while (count < batch.size() && take(batch[count])) ++count;
    return count;
  };
  std::size_t count = fill();
  if (count == 0) return;

  const int fields = int(batch.front().fieldCount) + (withDurations ? 6 : 3);
  const auto bindRow = [withDurations](TSummaryInsert& insert, const TEntry& entry, int position) {
    const TSummaryAggregator::TSums& sums = *entry.sums;
    for (std::size_t f = 0; f < entry.fieldCount; ++f) insert.Bind(position++, entry.fields[f]);
    insert.Bind(position++, sums.count);
    insert.Bind(position++, sums.size);
    if (sums.durationCount > 0)
      insert.Bind(position++, sums.duration);
    else
      insert.BindNull(position++);
    if (!withDurations) return;
    insert.Bind(position++, sums.durationCount);
    if (sums.durationCount > 0) {
      insert.Bind(position++, sums.minDuration);
      insert.Bind(position++, sums.maxDuration);
    } else {
      insert.BindNull(position++);
      insert.BindNull(position++);
    }
  };
  std::optional<TSummaryInsert> full;
  for (; count == batch.size(); count = fill()) {
    if (!full) full.emplace(handle, InsertText(table, columns, fields, kRowsPerInsert));
    for (std::size_t r = 0; r < count; ++r) bindRow(*full, batch[r], 1 + int(r) * fields);
    full->Run();
  }
  if (count == 0) return;
  TSummaryInsert single(handle, InsertText(table, columns, fields, 1));
  for (std::size_t r = 0; r < count; ++r) {
    bindRow(single, batch[r], 1);
    single.Run();
  }
}

}  // namespace

void AppendSummaryRows(Connection& connection, std::initializer_list<TSummaryTableRows> tables,
                       const std::set<TDay>& skip, bool severalDays) {
  connection.Run([&](QSqlDatabase& db) {
    sqlite3* handle = HandleOf(db);
    for (const TSummaryTableRows& table : tables) {
      const std::string columns = SummaryColumnNames(table.table);
      const bool withDurations = columns.find(summary::kDurationCount) != std::string::npos;
      InsertRows(handle, table.table, columns.c_str(), *table.rows, withDurations, skip, severalDays);
    }
  });
}

void TSummaryAggregator::StoreInto(Connection& connection, const std::set<TDay>& skip) const {
  requireFlushed();
  std::set<TDay> left = skip;
  left.insert(inexactDays_.begin(), inexactDays_.end());
  AppendSummaryRows(connection,
                    {{summary::kHourTable, &hours_},
                     {summary::kAccountTable, &accounts_},
                     {summary::kDomainTable, &domains_},
                     {summary::kIpTable, &ips_}},
                    left, days_.size() > 1);
}

namespace {

std::mutex scopesLock;
std::map<const Connection*, std::shared_ptr<TSummaryAggregator>>& Scopes() {
  static std::map<const Connection*, std::shared_ptr<TSummaryAggregator>> scopes;
  return scopes;
}

}  // namespace

TImportSummaryScope::TImportSummaryScope(const Connection& connection, std::shared_ptr<TSummaryAggregator> aggregator)
    : connection_(connection) {
  std::lock_guard guard(scopesLock);
  Scopes()[&connection] = std::move(aggregator);
}

TImportSummaryScope::~TImportSummaryScope() {
  std::lock_guard guard(scopesLock);
  Scopes().erase(&connection_);
}

std::shared_ptr<TSummaryAggregator> TImportSummaryScope::Current(const Connection& connection) {
  std::lock_guard guard(scopesLock);
  const auto found = Scopes().find(&connection);
  return found == Scopes().end() ? nullptr : found->second;
}

}  // namespace kvt
