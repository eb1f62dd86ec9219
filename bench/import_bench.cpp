// Imports one log file and reports lines/s, MB/s and peak resident memory, or measures one of
// the two floors an import is compared with: reading and splitting the file alone, and inserting
// the same number of rows into SQLite with one prepared statement in one transaction.
//
//   import_bench --mode sqlite|sqlite-details|sqlite-ledger|sqlite-summaries|mysql|read-floor|insert-floor
//                --type smtp|pop3|antispam|antivirus --file LOG [--db ADO-STRING] [--rows N]
//                [--append yes]
//
// One mode per process, so the peak memory belongs to that mode alone. bench/run-import runs them
// all and prints the table. sqlite-ledger is sqlite with what kvtimp adds per file: the file's
// fingerprint, the ledger's look-up and its record around the import (bench/run-ledger);
// sqlite-summaries adds the SMTP summaries the record keeps (bench/run-summaries). With --append yes
// the ledger modes import into the database as it is (a year of history, say): its tables, its
// ledger and its summaries (or none) stay, and an earlier import of the same file is deleted
// first, outside the time measured.

#include <QCoreApplication>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/line_reader.h"
#include "core/log_analyzer_factory.h"
#include "core/log_file.h"
#include "core/row_errors.h"
#include "core/date_time.h"
#include "db/connection.h"
#include "db/file_fingerprint.h"
#include "db/import_ledger.h"
#include "db/summary_store.h"
#include "db/summary_tables.h"
#include "db/row_sink_factory.h"
#include "db/table_statements.h"
#include "bench/peak_memory.h"

using namespace kvt;

namespace {

struct Options {
  std::string mode = "sqlite";
  std::string type = "smtp";
  std::string file;
  std::string db;
  long long rows = 0;
  bool append = false;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TLogType typeOf(const std::string& name) {
  if (name == "pop3") return ltPOP3;
  if (name == "antispam") return ltAntiSpam;
  if (name == "antivirus") return ltAntiVirus;
  return ltSMTP;
}

void report(const Options& o, double seconds, long long lines, long long rows) {
  const double megabytes = double(std::filesystem::file_size(o.file)) / 1e6;
  std::printf(
      "mode=%s type=%s lines=%lld rows=%lld seconds=%.3f lines_per_s=%.0f mb_per_s=%.1f peak_rss_mb=%.1f\n",
      o.mode.c_str(), o.type.c_str(), lines, rows, seconds, lines / seconds, megabytes / seconds,
      bench::PeakRssKiB() / 1024.0);
}

// Creates the table afresh so every run starts from the same empty table.
void freshTable(Connection& db, TLogType type) {
  try {
    for (const QString& sql : DropLogTableStatement(db.Syntax(), type)) db.Execute(sql);
  } catch (const std::exception&) {
    // no such table yet
  }
  for (const QString& sql : CreateLogTableStatements(db.Syntax(), type)) db.Execute(sql);
}

int runImport(const Options& o, TSQLSyntax syntax, bool details, bool ledger = false, bool summaries = false) {
  Connection db;
  db.Open(QString::fromStdString(o.db), syntax);
  const TLogType type = typeOf(o.type);
  if (!(ledger && o.append)) freshTable(db, type);
  if (ledger && o.append) {
    TImportLedger(db).EnsureTable();
  } else if (ledger) {
    try {
      for (const QString& sql : DropImportsTableStatement(db.Syntax())) db.Execute(sql);
    } catch (const std::exception&) {
    }
    TImportLedger(db).EnsureTable();
    // The ledger alone, or with the SMTP summaries of a new table (kept by its record).
    if (summaries)
      TSummaryStore(db).CreateForNewTable();
    else
      for (const QString& sql : DropSummaryTablesStatements(db.Syntax())) db.Execute(sql);
  }
  std::unique_ptr<TRowSink> sink = MakeRowSink(db);
  std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(type, *sink);
  analyzer->SaveDetails = details;
  analyzer->ServerName = "main";
  long long lines = 0;
  analyzer->OnProgress = [&](const TAnalyzeProgress& p) {
    lines = p.linesRead;
    return true;
  };
  const QString fileName = QString::fromStdString(o.file);
  if (ledger && o.append) {
    TImportLedger imports(db);
    const TImportSource source{type, "main", TImportLedger::kProgramImporter, LocalToday(), fileName,
                               ReadFileFingerprint(fileName)};
    for (const TImportRecord& earlier : imports.Decide(source, true).replaced) imports.DeleteImport(earlier);
  }
  const auto start = std::chrono::steady_clock::now();
  double ledgerSeconds = 0;
  if (ledger) {
    TImportLedger imports(db);
    const TImportSource source{type, "main", TImportLedger::kProgramImporter, LocalToday(), fileName,
                               ReadFileFingerprint(fileName)};
    for (const TImportRecord& earlier : imports.Decide(source, false).replaced) imports.DeleteImport(earlier);
    ledgerSeconds = secondsSince(start);
    imports.Record(source, [&](long long& stored) {
      analyzer->Analyze(o.file);
      stored = sink->rowsStored();
    });
  } else {
    for (const QString& sql : LockLogTableStatement(syntax, type)) db.Execute(sql);
    analyzer->Analyze(o.file);
    for (const QString& sql : UnlockLogTablesStatement(syntax)) db.Execute(sql);
  }
  const double seconds = secondsSince(start);
  report(o, seconds, lines, sink->rowsStored());
  if (ledger) {
    // The ledger's own work for one file: fingerprint and look-up (timed above), and its record
    // and key checks around an import, timed here around an import that stores nothing (the
    // table bracket's commit of the rows belongs to every import, with or without the ledger).
    const auto recordStart = std::chrono::steady_clock::now();
    TImportLedger imports(db);
    const TImportSource empty{type, "main", TImportLedger::kProgramImporter, LocalToday(),
                              QStringLiteral("empty.log"), std::nullopt};
    imports.Record(empty, [](long long&) {});
    std::printf("ledger_ms=%.1f\n", (ledgerSeconds + secondsSince(recordStart)) * 1000);
  }
  std::fprintf(stderr, "row errors: %zu\n", RowErrors.Count());
  return 0;
}

int readFloor(const Options& o) {
  const auto start = std::chrono::steady_clock::now();
  TLogLineReader reader(o.file);
  std::string_view line;
  long long lines = 0;
  std::size_t checksum = 0;
  while (reader.Next(line)) {
    ++lines;
    checksum += line.size();
  }
  report(o, secondsSince(start), lines, 0);
  std::fprintf(stderr, "bytes in lines: %zu\n", checksum);
  return 0;
}

// The same table and the same number of rows as the import, one prepared statement, one
// transaction, through the connection's fastest insert path; values of a typical SMTP row.
int insertFloor(const Options& o) {
  Connection db;
  db.Open(QString::fromStdString(o.db), ssSQLite);
  freshTable(db, ltSMTP);
  const QVariantList values = {"main",
                               "0000A1B2",
                               "192.168.10.20",
                               "2007-01-31",
                               "10:55:43",
                               "M0001234",
                               qlonglong(12),
                               "john.smith",
                               "example.com",
                               "mary",
                               "example.org",
                               "mail.example.com",
                               "N",
                               "",
                               "N",
                               "",
                               "N",
                               "",
                               "",
                               "",
                               qlonglong(12345),
                               "S",
                               "N",
                               "N",
                               "N",
                               "N",
                               "N",
                               "N",
                               "OK",
                               "N",
                               qlonglong(9),
                               QVariant()};
  const QString insert =
      "INSERT INTO smtp(lg_Server,lg_ThreadID,lg_FromIP,lg_Date,lg_Time,lg_MessageID,lg_Duration,"
      "lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Helo,lg_ClientSession,lg_ATRN,"
      "lg_ATRN_res,lg_ETRN,lg_AUTH,lg_AV,lg_DNSBL,lg_DeletedByFilter,lg_Size,lg_TLS,lg_Tarpitting,"
      "lg_DomainSenderMustExist,lg_AccessNotAllowed,lg_Scan,lg_Relay,lg_UserUnknown,lg_Error,"
      "lg_Incomplete,lg_LogRows,lg_Log) VALUES "
      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  std::vector<QVariantList> rows(std::size_t(o.rows), values);
  const auto start = std::chrono::steady_clock::now();
  db.Execute("BEGIN IMMEDIATE");
  db.InsertRows(insert, std::move(rows));
  db.Execute("COMMIT");
  report(o, secondsSince(start), 0, o.rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--mode")
      o.mode = value;
    else if (key == "--type")
      o.type = value;
    else if (key == "--file")
      o.file = value;
    else if (key == "--db")
      o.db = value;
    else if (key == "--rows")
      o.rows = std::stoll(value);
    else if (key == "--append")
      o.append = value == "yes";
  }
  if (o.file.empty()) {
    std::fprintf(stderr, "usage: import_bench --mode MODE --type TYPE --file LOG [--db ADO] [--rows N] [--append yes]\n");
    return 2;
  }
  // Keep the activity log out of the way of the figures.
  TLogFile::Configure("import_bench", std::filesystem::temp_directory_path().string() + "/");
  try {
    if (o.mode == "read-floor") return readFloor(o);
    if (o.mode == "insert-floor") return insertFloor(o);
    if (o.mode == "mysql") return runImport(o, ssMySQL, false);
    if (o.mode == "sqlite-ledger") return runImport(o, ssSQLite, false, true);
    if (o.mode == "sqlite-summaries") return runImport(o, ssSQLite, false, true, true);
    return runImport(o, ssSQLite, o.mode == "sqlite-details");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
}
