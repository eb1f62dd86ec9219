// What an import's SMTP summaries cost beside the rows themselves, part by part: the smtp rows of
// a SQLite database (for example one generated day imported by bench/run-summaries) are read once,
// then added up ROUNDS times by a fresh aggregator each, as the import hands them over; then the
// sums are stored into a copy of that database ROUNDS times, each in a transaction rolled back.
// Prints the best and the median round of both and the keys made.
//
//   summary_aggregator_bench DB [ROUNDS]
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <filesystem>

#include "db/connection.h"
#include "db/summary_aggregator.h"

namespace {

using kvt::TSummaryRow;
using kvt::TSummaryValue;

// One column's value, owned.
struct TOwnedValue {
  TSummaryValue::Kind kind = TSummaryValue::Kind::Null;
  std::int64_t integer = 0;
  std::string text;
};

constexpr int kColumnCount = 12;
using TOwnedRow = std::array<TOwnedValue, kColumnCount>;

std::vector<TOwnedRow> ReadRows(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(1);
  }
  const char* sql =
      "SELECT lg_Date,lg_Time,lg_Server,lg_ClientSession,lg_Error,lg_Size,lg_Duration,lg_FromDomain,"
      "lg_FromAccount,lg_ToDomain,lg_ToAccount,lg_FromIP FROM smtp ORDER BY lg_AI";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  std::vector<TOwnedRow> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    TOwnedRow& row = rows.emplace_back();
    for (int c = 0; c < kColumnCount; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER:
          row[c].kind = TSummaryValue::Kind::Integer;
          row[c].integer = sqlite3_column_int64(statement, c);
          break;
        case SQLITE_TEXT:
          row[c].kind = TSummaryValue::Kind::Text;
          row[c].text.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                             std::size_t(sqlite3_column_bytes(statement, c)));
          break;
        default:
          row[c].kind = TSummaryValue::Kind::Other;
          break;
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

TSummaryValue View(const TOwnedValue& value) {
  TSummaryValue view;
  view.kind = value.kind;
  view.integer = value.integer;
  view.text = value.text;
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: summary_aggregator_bench DB [ROUNDS]\n");
    return argc < 2 ? 1 : 0;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  const std::vector<TOwnedRow> rows = ReadRows(argv[1]);

  std::vector<double> times;
  std::size_t keys = 0;
  kvt::TSummaryAggregator sums;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    sums.Clear();
    TSummaryRow row;
    TSummaryValue* fields[] = {&row.date,        &row.time,     &row.server,    &row.clientSession,
                               &row.error,       &row.size,     &row.duration,  &row.fromDomain,
                               &row.fromAccount, &row.toDomain, &row.toAccount, &row.fromIP};
    for (const TOwnedRow& owned : rows) {
      for (int c = 0; c < kColumnCount; ++c) *fields[c] = View(owned[c]);
      sums.Take(row);
    }
    sums.Flush();
    keys = sums.KeyCount();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%zu rows added up into %zu keys: best %.2f ms, median %.2f ms of %d rounds (%.0f ns a row)\n",
              rows.size(), keys, times.front(), times[times.size() / 2], rounds,
              times.front() * 1e6 / double(std::max<std::size_t>(rows.size(), 1)));

  // Storing the sums, into a copy so that the database given stays as it is.
  QCoreApplication app(argc, argv);
  const std::string copy = std::string(argv[1]) + ".bench-copy";
  std::filesystem::copy_file(argv[1], copy, std::filesystem::copy_options::overwrite_existing);
  times.clear();
  try {
    kvt::Connection db;
    db.Open(QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(copy), kvt::ssSQLite);
    for (int round = 0; round < rounds; ++round) {
      db.Execute(QStringLiteral("BEGIN"));
      const auto start = std::chrono::steady_clock::now();
      sums.StoreInto(db, {});
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      db.Execute(QStringLiteral("ROLLBACK"));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ERROR: %s\n", error.what());
    std::filesystem::remove(copy);
    return 1;
  }
  std::filesystem::remove(copy);
  std::sort(times.begin(), times.end());
  std::printf("%zu summary rows stored: best %.2f ms, median %.2f ms of %d rounds (%.0f ns a row)\n", keys,
              times.front(), times[times.size() / 2], rounds, times.front() * 1e6 / double(std::max<std::size_t>(keys, 1)));
  return 0;
}
