/*
 * Adds up the rows bound for the smtp log table into per-day summary sums in memory, then writes
 * those sums into the summary tables through SQLite's C interface. AddBlock maps block columns to
 * the twelve summary columns by name, ignoring case, and feeds each row to Take. prepare packs
 * each row into four 64-bit keys (hour, IP, sender account, recipient account) from interned ids
 * and queues them; Flush adds the queued rows into hash maps and derives domain sums from the
 * account ids. A value that cannot be summarized marks its day inexact, while id, counter or
 * key-limit overflow makes giveUp drop every sum and mark the whole aggregate inexact. StoreInto
 * and AppendSummaryRows insert the sums day by day in statements of up to 64 rows, and
 * TImportSummaryScope registers one aggregator per connection under a mutex.
 */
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

// Writes tag 'I' followed by the value's 8 bytes in native order, 9 bytes in all; DecodeSummaryKey
// reads them back with memcpy.
void appendInteger(std::string& key, std::int64_t value) {
  key.push_back('I');
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

// Writes tag 'T', a 4-byte length in native order, then the bytes, so "ab" takes 7 bytes. The
// length prefix keeps concatenated fields apart.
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
  // A NULL time gives a NULL hour and still counts as exact.
  if (time.kind == TSummaryValue::Kind::Null) {
    hour = {};
    return true;
  }
  if (time.kind != TSummaryValue::Kind::Text || time.text.empty()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view t = time.text;
  // "14:05:00" gives 14 and "7:30" gives 7. A non-digit start returns false, so the caller marks
  // the day inexact instead of guessing SQLite's cast.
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
  // Float, Date, Time, Log and any other kinds become Other, which keyOf refuses and which fails
  // the size and duration checks, so the row's day goes inexact.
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
  // A length mismatch returns false before any character is compared.
  return a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool SummaryDayOfText(std::string_view text, TDay& day) {
  // Accepts only four digits, dash, two digits, dash, two digits. The closing FormatDay comparison
  // refuses any text that would print differently once encoded, so each day has one text, and a
  // month of 13 fails at TryEncodeDate.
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

// Appends the value's tagged bytes. Other appends nothing and returns false, which every caller
// treats as not summarizable.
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

namespace {

// A sum key: the day's place in bits 48-63 (place 0xFFFF would be kNoKey), then
// - hours: the hour's code (0 NULL, else the hour + 1) in bits 32-47, the common end's id below;
// - IPs: the common end's id in bits 32-47, the IP's id below;
// - accounts and domains: the direction in bit 47 (1: the recipient), the common end's id in
//   bits 32-46, the account's or domain's id below.
constexpr int kDayShift = 48;
// startDay gives up once this many places exist, so the places handed out run from 0 to 0xFFFE.
constexpr std::uint32_t kMaxDayPlaces = 0xFFFF;
// Common ids must fit the 15 bits beside the direction bit, so prepare gives up at id 0x8000.
constexpr std::uint32_t kMaxCommonIds = 0x8000;
constexpr std::uint64_t kRecipientBit = std::uint64_t(1) << 47;
constexpr std::uint64_t kLowIdBits = 0xFFFFFFFFull;

}  // namespace

TSummaryAggregator::TKeyParts TSummaryAggregator::unpack(TPart part, std::uint64_t key) {
  TKeyParts parts;
  // For Hours, key 0x0002000500000003 gives place 2, hour code 5 (hour 4) and common id 3.
  parts.place = std::size_t(key >> kDayShift);
  parts.id = std::size_t(key & kLowIdBits);
  switch (part) {
    case TPart::Hours:
      parts.hourCode = std::int64_t((key >> 32) & 0xFFFF);
      parts.common = parts.id;
      break;
    case TPart::Ips:
      parts.common = std::size_t((key >> 32) & 0xFFFF);
      break;
    case TPart::Accounts:
    case TPart::Domains:
      // For account and domain keys, bit 47 holds the direction, which leaves 15 bits for the
      // common id.
      parts.recipient = (key & kRecipientBit) != 0;
      parts.common = std::size_t((key >> 32) & 0x7FFF);
      break;
  }
  return parts;
}

void TSummaryAggregator::addTo(TSums& sums, const TPendingRow& row) {
  ++sums.count;
  sums.size += row.size;
  if (row.duration.kind != TSummaryValue::Kind::Integer) return;
  const std::int64_t duration = row.duration.integer;
  sums.duration += duration;
  // Min and max take the first duration seen. Rows without an integer duration still add to count
  // and size but leave the duration fields alone.
  if (sums.durationCount == 0 || duration < sums.minDuration) sums.minDuration = duration;
  if (sums.durationCount == 0 || duration > sums.maxDuration) sums.maxDuration = duration;
  ++sums.durationCount;
}

void TSummaryAggregator::addTo(TCounts& counts, const TPendingRow& row) {
  // A counter that wraps back to zero sets overflowed_, so the next Flush gives up instead of
  // storing a wrapped count.
  if (++counts.count == 0) overflowed_ = true;
  counts.size += row.size;
  if (row.duration.kind != TSummaryValue::Kind::Integer) return;
  counts.duration += row.duration.integer;
  if (++counts.durationCount == 0) overflowed_ = true;
}

// A domain's sum key is its account's with the domain's id in place of the account's.
void TSummaryAggregator::addToAccount(std::uint64_t key, const TPendingRow& row) {
  addTo(accounts_[key], row);
  // Each accountIds_ entry holds its domain's id as its value, so the domain key is built without
  // decoding anything.
  addTo(domains_[(key & ~kLowIdBits) | accountIds_.Entry(std::size_t(key & kLowIdBits)).second], row);
}

void TSummaryAggregator::giveUp() {
  // Day places and the day sets survive this; only Clear resets them.
  inexact_ = true;
  hours_ = {};
  for (TSummaryIdMap<TCounts>* map : {&accounts_, &domains_, &ips_}) *map = {};
  overflowed_ = false;
  for (TValueIds* ids : {&commonIds_, &ipIds_, &accountIds_, &domainIds_}) *ids = TValueIds();
  pending_.clear();
}

void TSummaryAggregator::markDayInexact() {
  // inexactDays_ keeps the day out of StoreInto even after the rows move to another day and back;
  // dayInexact_ caches the flag for the current day.
  inexactDays_.insert(day_);
  dayInexact_ = true;
}

bool TSummaryAggregator::startDay(std::string_view text) {
  // The maps are sized when the first day starts.
  if (days_.empty()) reserve();
  TDay day = 0;
  if (!SummaryDayOfText(text, day)) {
    inexact_ = true;
    return false;
  }
  // A new day gets the next place, its index in dayKeys_, which holds the day's tagged text, the
  // first field of every key text.
  auto [place, added] = dayPlaces_.emplace(day, std::uint32_t(dayKeys_.size()));
  if (added) {
    if (dayKeys_.size() >= kMaxDayPlaces) {
      giveUp();
      return false;
    }
    appendText(dayKeys_.emplace_back(), text);
  }
  day_ = day;
  dayPlace_ = place->second;
  days_.insert(day);
  // Returning to a known day restores its inexact flag.
  dayInexact_ = inexactDays_.count(day) > 0;
  return true;
}

bool TSummaryAggregator::accountIdOf(const TSummaryValue& domain, const TSummaryValue& account, std::uint32_t& id) {
  // The key is the domain's bytes followed by the account's. A new pair also interns its domain
  // prefix and stores that domain's id as the account's value.
  scratch_.clear();
  if (!keyOf(domain, scratch_)) return false;
  const std::size_t domainSize = scratch_.size();
  if (!keyOf(account, scratch_)) return false;
  const auto [position, added] = accountIds_.Emplace(scratch_);
  if (added)
    accountIds_.At(position) =
        std::uint32_t(domainIds_.Emplace(std::string_view(scratch_).substr(0, domainSize)).first);
  id = std::uint32_t(position);
  return true;
}

bool TSummaryAggregator::prepare(const TSummaryRow& row) {
  ++rowsTaken_;
  if (inexact_) return false;  // every day is rebuilt from the stored rows anyway
  if (row.date.kind == TSummaryValue::Kind::Null) return false;  // never summarized
  if (row.date.kind != TSummaryValue::Kind::Text) {
    inexact_ = true;
    return false;
  }
  // startDay runs only when the date text differs from the current day's, so a run of rows from
  // one day parses its date once.
  if ((dayKeys_.empty() || row.date.text != dayText(dayPlace_)) && !startDay(row.date.text)) return false;
  if (dayInexact_) return false;

  TSummaryValue hour;
  // A row is summarizable only with an hour derivable here, an integer size, and a duration that
  // is an integer or NULL.
  const bool exact = HourOf(row.time, hour) && row.size.kind == TSummaryValue::Kind::Integer &&
                     (row.duration.kind == TSummaryValue::Kind::Integer ||
                      row.duration.kind == TSummaryValue::Kind::Null);
  scratch_.clear();  // server, session type, result code: the end of every key
  if (!exact || !keyOf(row.server, scratch_) || !keyOf(row.clientSession, scratch_) ||
      !keyOf(row.error, scratch_)) {
    markDayInexact();
    return false;
  }
  // Emplace returns the existing id for a known key, so ids are dense from 0 in order of first
  // appearance.
  const std::size_t common = commonIds_.Emplace(scratch_).first;
  if (common >= kMaxCommonIds) {
    giveUp();
    return false;
  }
  scratch_.clear();
  std::uint32_t from = 0, to = 0;
  if (!keyOf(row.fromIP, scratch_)) {
    markDayInexact();
    return false;
  }
  const std::uint64_t ip = ipIds_.Emplace(scratch_).first;
  if (!accountIdOf(row.fromDomain, row.fromAccount, from) || !accountIdOf(row.toDomain, row.toAccount, to)) {
    markDayInexact();
    return false;
  }
  // The keys of a stretch of rows are all made before any is looked up: the look-ups then run
  // back to back.
  const std::uint64_t day = std::uint64_t(dayPlace_) << kDayShift;
  // Code 0 means NULL and any other code is hour + 1, which keeps hour 0 apart from NULL: hour 9
  // gives code 10.
  const std::uint64_t hourCode = hour.kind == TSummaryValue::Kind::Null ? 0 : std::uint64_t(hour.integer + 1);
  TPendingRow& pending = pending_.emplace_back();
  // The keys come in a fixed order that Flush relies on: hour, IP, sender, recipient. With place
  // 1, common 2 and sender id 7, the sender key is 0x0001000200000007.
  pending.keys = {day | hourCode << 32 | common, day | std::uint64_t(common) << 32 | ip,
                  day | std::uint64_t(common) << 32 | from, day | kRecipientBit | std::uint64_t(common) << 32 | to};
  pending.size = row.size.integer;
  pending.duration = row.duration;
  return true;
}

void TSummaryAggregator::Flush() {
  // Once inexact_ is set, queued rows are discarded instead of added.
  if (!inexact_)
    for (const TPendingRow& row : pending_) {
      addTo(hours_[row.keys[0]], row);
      addTo(ips_[row.keys[1]], row);
      addToAccount(row.keys[2], row);
      addToAccount(row.keys[3], row);
    }
  pending_.clear();
  // A keyLimit of 0 turns the limit off. Going over the limit or any counter overflow abandons the
  // exact sums.
  if (overflowed_ || (keyLimit && KeyCount() > keyLimit)) giveUp();
}

void TSummaryAggregator::Take(const TSummaryRow& row) {
  // A bounded stretch: its keys stay in the processor's caches until they are looked up.
  constexpr std::size_t kPendingRows = 4096;
  // Flush runs only after a row was actually queued and the queue has reached 4096 rows; AddBlock
  // flushes whatever remains.
  if (prepare(row) && pending_.size() >= kPendingRows) Flush();
}

std::size_t TSummaryAggregator::KeyCount() const {
  // Throws while rows are still queued, because they are not yet in the maps.
  requireFlushed();
  return hours_.size() + accounts_.size() + domains_.size() + ips_.size();
}

std::size_t TSummaryAggregator::KeyCount(TPart part) const {
  requireFlushed();
  switch (part) {
    case TPart::Hours:
      return hours_.size();
    case TPart::Ips:
      return ips_.size();
    case TPart::Accounts:
      return accounts_.size();
    case TPart::Domains:
      break;
  }
  return domains_.size();
}

template <class TVisit>
void TSummaryAggregator::forEachSum(TPart part, TVisit&& visit) const {
  // Hour sums are already TSums. The other maps hold TCounts, which are widened into a TSums with
  // no min or max.
  if (part == TPart::Hours) return hours_.ForEach(visit);
  const TSummaryIdMap<TCounts>& map = part == TPart::Ips ? ips_ : part == TPart::Accounts ? accounts_ : domains_;
  map.ForEach([&](std::uint64_t key, const TCounts& counts) {
    TSums sums;
    sums.count = counts.count;
    sums.size = counts.size;
    sums.duration = counts.duration;
    sums.durationCount = counts.durationCount;
    visit(key, sums);
  });
}

void TSummaryAggregator::appendKeyText(TPart part, std::uint64_t key, std::string& text) const {
  const TKeyParts parts = unpack(part, key);
  // Rebuilds the key text in the field order that DecodeSummaryKey reads: the day, then the hour,
  // the IP, or the direction and account or domain, then the common part.
  text += dayKeys_[parts.place];
  switch (part) {
    case TPart::Hours:
      if (parts.hourCode == 0)
        text.push_back('N');
      else
        appendInteger(text, parts.hourCode - 1);
      break;
    case TPart::Ips:
      text += ipIds_.Entry(parts.id).first;
      break;
    case TPart::Accounts:
    case TPart::Domains:
      // The direction is a single untagged letter, which DecodeSummaryKey's default case decodes
      // as one character of text.
      text += parts.recipient ? summary::kRecipient : summary::kSender;
      text += (part == TPart::Accounts ? accountIds_ : domainIds_).Entry(parts.id).first;
      break;
  }
  text += commonIds_.Entry(parts.common).first;
}

void TSummaryAggregator::ForEachKey(TPart part, const std::function<void(std::string_view, const TSums&)>& visit) const {
  requireFlushed();
  std::string text;
  // text is reused for every key, so the string_view passed to visit is valid only during that
  // call.
  forEachSum(part, [&](std::uint64_t key, const TSums& sums) {
    text.clear();
    appendKeyText(part, key, text);
    visit(text, sums);
  });
}

void TSummaryAggregator::requireFlushed() const {
  if (!pending_.empty()) throw std::logic_error("Summary rows taken without a Flush.");
}

// Room for a day's keys from the start; growing moves every sum once more.
void TSummaryAggregator::reserve() {
  hours_.reserve(1024);
  ips_.reserve(8192);
  accounts_.reserve(16384);
  domains_.reserve(4096);
  commonIds_.reserve(64);
  ipIds_.reserve(4096);
  accountIds_.reserve(8192);
  domainIds_.reserve(2048);
}

void TSummaryAggregator::AddBlock(const TRowBlock& block, const std::vector<std::string>& columns) {
  // positions[c] is the block column that holds kColumns[c], or -1 when there is none; if names
  // repeat, the last match wins.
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
    // fields follows kColumns' order, so each column's cell lands in its own TSummaryRow member.
    for (std::size_t c = 0; c < std::size(kColumns); ++c) *fields[c] = ValueOfCell(block, r, positions[c]);
    Take(row);
  }
  // The closing Flush leaves nothing pending, so the maps can be read once AddBlock returns.
  Flush();
}

void TSummaryAggregator::Clear() {
  // giveUp releases the sums and ids, and the rest resets the day bookkeeping and flags, so the
  // aggregator starts over as new.
  giveUp();
  dayKeys_.clear();
  dayPlaces_.clear();
  days_.clear();
  inexactDays_.clear();
  inexact_ = false;
  dayInexact_ = false;
  rowsTaken_ = 0;
}

// Fills at most fields.size() fields and returns how many it filled. 'I' plus 8 bytes followed by
// 'N' yields two fields, an integer and a NULL.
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
  // Throws for any connection that is not an open QSQLITE one, because the inserts use SQLite's C
  // interface directly.
  if (!handle) throw TDbError("The summaries are added up only on SQLite.");
  return handle;
}

// One prepared statement through SQLite's C interface.
class TSummaryInsert {
 public:
  TSummaryInsert(sqlite3* handle, const std::string& sql) : handle_(handle) {
    // A failed prepare throws from the constructor, so no unusable object is left behind.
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
    // Each step is followed by a reset so the statement can run again with new bindings; on
    // failure, fail resets before it throws.
    if (sqlite3_step(statement_) != SQLITE_DONE) fail();
    sqlite3_reset(statement_);
  }

 private:
  [[noreturn]] void fail() {
    // The message is copied first, since the reset and the throw come after it.
    const std::string message = sqlite3_errmsg(handle_);
    if (statement_) sqlite3_reset(statement_);
    throw TDbError(message);
  }
  sqlite3* handle_;
  sqlite3_stmt* statement_ = nullptr;
};

// "INSERT INTO table(columns) VALUES(?,...),(?,...)" for rows rows of fields values each.
std::string InsertText(const char* table, const char* columns, int fields, int rows) {
  // fields 3 and rows 2 give "VALUES(?,?,?),(?,?,?)".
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


// One summary row: its key fields in the order of the table's key columns, and its sums.
struct TSummaryEntry {
  std::array<TSummaryValue, kMaxKeyFields> fields;
  std::size_t fieldCount = 0;
  TSummaryAggregator::TSums sums;
};

// Inserts the rows take(entry) gives until it returns false: the key fields, then count, size,
// duration (NULL without one) and, for the hour table, the duration count, minimum and maximum.
template <class TTake>
void InsertRows(sqlite3* handle, const char* table, TTake&& take) {
  const std::string columns = SummaryColumnNames(table);
  // Only a table whose columns include the duration count gets the three extra values of count,
  // minimum and maximum.
  const bool withDurations = columns.find(summary::kDurationCount) != std::string::npos;
  std::array<TSummaryEntry, kRowsPerInsert> batch;
  const auto fill = [&] {
    std::size_t count = 0;
    while (count < batch.size() && take(batch[count])) ++count;
    return count;
  };
  std::size_t count = fill();
  if (count == 0) return;

  // Every row is taken to have as many key fields as the first, so an hour row with five key
  // fields and the duration columns binds 11 values.
  const int fields = int(batch.front().fieldCount) + (withDurations ? 6 : 3);
  const auto bindRow = [withDurations](TSummaryInsert& insert, const TSummaryEntry& entry, int position) {
    const TSummaryAggregator::TSums& sums = entry.sums;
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
  // Full batches of 64 rows share one 64-row statement, prepared the first time it is needed; the
  // loop ends at the first short fill.
  for (; count == batch.size(); count = fill()) {
    if (!full) full.emplace(handle, InsertText(table, columns.c_str(), fields, kRowsPerInsert));
    for (std::size_t r = 0; r < count; ++r) bindRow(*full, batch[r], 1 + int(r) * fields);
    full->Run();
  }
  if (count == 0) return;
  // The remainder, fewer than 64 rows, goes in one row at a time through a single-row statement.
  TSummaryInsert single(handle, InsertText(table, columns.c_str(), fields, 1));
  for (std::size_t r = 0; r < count; ++r) {
    bindRow(single, batch[r], 1);
    single.Run();
  }
}

}  // namespace

void AppendSummaryRows(Connection& connection, std::initializer_list<TSummaryTableRows> tables,
                       const std::set<TDay>& skip, bool severalDays) {
  using TRow = TSummaryAggregator::TMap::value_type;
  connection.Run([&](QSqlDatabase& db) {
    sqlite3* handle = HandleOf(db);
    for (const TSummaryTableRows& table : tables) {
      std::vector<const TRow*> order;
      order.reserve(table.rows->size());
      for (const TRow& row : *table.rows) order.push_back(&row);
      // Every key starts with its day, so keys compare by day first.
      if (severalDays)
        std::sort(order.begin(), order.end(), [](const TRow* a, const TRow* b) { return a->first < b->first; });
      // Decoded in order, leaving out the days of skip.
      std::size_t next = 0;
      std::string lastDay;
      bool skipped = false;
      InsertRows(handle, table.table, [&](TSummaryEntry& entry) {
        for (; next < order.size(); ++next) {
          entry.fieldCount = DecodeSummaryKey(order[next]->first, entry.fields);
          entry.sums = order[next]->second;
          // The day is parsed again only when the first field's text changes, so a run of rows
          // from one day costs one parse; with an empty skip nothing is parsed.
          if (!skip.empty() && entry.fields.front().text != lastDay) {
            lastDay.assign(entry.fields.front().text);
            TDay day = 0;
            skipped = SummaryDayOfText(lastDay, day) && skip.count(day);
          }
          if (!skipped) {
            // next moves past the row being returned, while skipped rows are passed over inside
            // the loop.
            ++next;
            return true;
          }
        }
        return false;
      });
    }
  });
}

// The values behind each id, decoded once for the rows to store: the rows come in the order of
// their slots, and reading each key's bytes where they lie would cost a cache miss per row.
struct TSummaryAggregator::TDecodedIds {
  std::vector<std::array<TSummaryValue, 3>> commons;  // server, session type, result code
  std::vector<std::array<TSummaryValue, 1>> ips, domains;
  std::vector<std::array<TSummaryValue, 2>> accounts;  // domain, account

  template <std::size_t N>
  static void Decode(const TValueIds& ids, std::vector<std::array<TSummaryValue, N>>& into) {
    into.resize(ids.size());
    std::array<TSummaryValue, kMaxKeyFields> fields;
    for (std::size_t id = 0; id < ids.size(); ++id) {
      DecodeSummaryKey(ids.Entry(id).first, fields);
      std::copy_n(fields.begin(), N, into[id].begin());
    }
  }
};

std::size_t TSummaryAggregator::keyFields(TPart part, std::uint64_t key, const TDecodedIds& ids,
                                          TSummaryValue* fields) const {
  const TKeyParts parts = unpack(part, key);
  std::size_t count = 0;
  const auto add = [&](const auto& values) {
    for (const TSummaryValue& value : values) fields[count++] = value;
  };
  // The day text leads, and the remaining fields follow the table's key columns in the same order
  // appendKeyText uses.
  fields[count++] = {TSummaryValue::Kind::Text, 0, dayText(parts.place)};
  switch (part) {
    case TPart::Hours:
      // Code 0 gives NULL, and any other code gives code minus 1.
      fields[count++] = parts.hourCode == 0 ? TSummaryValue{}
                                            : TSummaryValue{TSummaryValue::Kind::Integer, parts.hourCode - 1, {}};
      break;
    case TPart::Ips:
      add(ids.ips[parts.id]);
      break;
    case TPart::Accounts:
    case TPart::Domains:
      fields[count++] = {TSummaryValue::Kind::Text, 0, parts.recipient ? summary::kRecipient : summary::kSender};
      if (part == TPart::Accounts)
        add(ids.accounts[parts.id]);
      else
        add(ids.domains[parts.id]);
      break;
  }
  add(ids.commons[parts.common]);
  return count;
}

void TSummaryAggregator::StoreInto(Connection& connection, const std::set<TDay>& skip) const {
  requireFlushed();
  // Each day's place, by its day, and whether its sums are stored.
  std::vector<std::pair<TDay, bool>> places(dayKeys_.size());
  // Indexed by day place. A day is stored unless skip holds it or its sums went inexact.
  for (const auto& [day, place] : dayPlaces_) places[place] = {day, !skip.count(day) && !inexactDays_.count(day)};
  const std::pair<const char*, TPart> tables[] = {{summary::kHourTable, TPart::Hours},
                                                  {summary::kAccountTable, TPart::Accounts},
                                                  {summary::kDomainTable, TPart::Domains},
                                                  {summary::kIpTable, TPart::Ips}};
  TDecodedIds ids;
  TDecodedIds::Decode(commonIds_, ids.commons);
  TDecodedIds::Decode(ipIds_, ids.ips);
  TDecodedIds::Decode(domainIds_, ids.domains);
  TDecodedIds::Decode(accountIds_, ids.accounts);
  connection.Run([&](QSqlDatabase& db) {
    sqlite3* handle = HandleOf(db);
    for (const auto& [table, part] : tables) {
      std::vector<std::pair<std::uint64_t, TSums>> order;
      order.reserve(KeyCount(part));
      forEachSum(part, [&](std::uint64_t key, const TSums& sums) {
        // Sums of excluded days are dropped before the sort.
        if (places[unpack(part, key).place].second) order.emplace_back(key, sums);
      });
      // Day by day: the day index is filled in its own order.
      if (places.size() > 1)
        std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
          return places[unpack(part, a.first).place].first < places[unpack(part, b.first).place].first;
        });
      std::size_t next = 0;
      InsertRows(handle, table, [&](TSummaryEntry& entry) {
        if (next == order.size()) return false;
        entry.fieldCount = keyFields(part, order[next].first, ids, entry.fields.data());
        entry.sums = order[next].second;
        ++next;
        return true;
      });
    }
  });
}

namespace {

// Guards the registry, so scopes and look-ups on different threads can register, remove and find
// aggregators concurrently.
std::mutex scopesLock;
std::map<const Connection*, std::shared_ptr<TSummaryAggregator>>& Scopes() {
  static std::map<const Connection*, std::shared_ptr<TSummaryAggregator>> scopes;
  return scopes;
}

}  // namespace

TImportSummaryScope::TImportSummaryScope(const Connection& connection, std::shared_ptr<TSummaryAggregator> aggregator)
    : connection_(connection) {
  std::lock_guard guard(scopesLock);
  // A second scope on the same connection replaces the registered aggregator, and the first
  // scope's destructor to run then erases the shared entry.
  Scopes()[&connection] = std::move(aggregator);
}

TImportSummaryScope::~TImportSummaryScope() {
  std::lock_guard guard(scopesLock);
  Scopes().erase(&connection_);
}

std::shared_ptr<TSummaryAggregator> TImportSummaryScope::Current(const Connection& connection) {
  std::lock_guard guard(scopesLock);
  const auto found = Scopes().find(&connection);
  // Returns a shared_ptr copy, so the aggregator stays alive for a caller even if its scope ends
  // meanwhile.
  return found == Scopes().end() ? nullptr : found->second;
}

}  // namespace kvt
