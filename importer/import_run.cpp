#include "importer/import_run.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/kvt_error.h"
#include "core/log_analyzer_factory.h"
#include "core/log_file_name.h"
#include "core/log_first_day.h"
#include "core/quoted_value.h"
#include "core/text_helpers.h"
#include "db/connection.h"
#include "db/file_fingerprint.h"
#include "db/import_ledger.h"
#include "db/row_sink_factory.h"
#include "db/summary_store.h"
#include "db/table_statements.h"
#include "importer/command_line.h"
#include "importer/config_file.h"
#include "importer/console.h"
#include "importer/stats_report.h"

namespace kvt {

namespace fs = std::filesystem;

namespace {

const char* SyntaxName(TSQLSyntax syntax) {
  switch (syntax) {
    case ssMySQL:
      return "MySQL";
    case ssMSAccess:
      return "MSAccess";
    case ssMSSQLServer:
      return "MSSQLServer";
    case ssSQLite:
      return "SQLite";
  }
  return "";
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The mail server names its anti-spam and anti-virus logs "antispam\<day>.log": a subfolder.
std::string ServerNameToPath(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// name matches pattern, whose "?" stand for exactly one character each.
bool MatchesWildcards(const std::string& name, const std::string& pattern) {
  if (name.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// When an earlier import ran: "yyyy-mm-dd hh:nn:ss" of its end, or of its start when it has none.
std::string ImportTimeText(const TImportRecord& import) {
  const QDateTime& time = import.ended.isValid() ? import.ended : import.started;
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// On MySQL, importers of several servers that start together on one database make its tables
// one after the other (a named lock of the server, per database): the later ones find them made
// and create nothing, so no two race on a table or its triggers. A lock not had within its wait
// (an importer stuck while making them) leaves each creation to tolerate what exists already.
class TTableCreationLock {
 public:
  static constexpr int kWaitSeconds = 60;

  explicit TTableCreationLock(Connection& connection) : connection_(connection) {
    if (connection_.Syntax() != ssMySQL) return;
    const TQueryResult result = connection_.Query(
        QStringLiteral("SELECT GET_LOCK(%1,%2)").arg(QLatin1String(kName)).arg(kWaitSeconds));
    held_ = !result.rows.empty() && result.rows.front().value(0).toInt() == 1;
  }
  ~TTableCreationLock() {
    if (!held_) return;
    try {
      connection_.Query(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(QLatin1String(kName)));
    } catch (const std::exception&) {
      // The session's end releases it.
    }
  }
  TTableCreationLock(const TTableCreationLock&) = delete;
  TTableCreationLock& operator=(const TTableCreationLock&) = delete;

 private:
  // A lock name holds at most 64 characters.
  static constexpr const char* kName = "LEFT(CONCAT('kvt.tables.',IFNULL(DATABASE(),'')),64)";

  Connection& connection_;
  bool held_ = false;
};

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return fs::exists(fileName, ec) && !fs::is_directory(fileName, ec);
}

}  // namespace

std::string ElapsedTimeText(long long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

TImportRun::TImportRun(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

TImportRun::~TImportRun() = default;

void TImportRun::Run(const std::vector<std::string>& args) {
  if (!ReadCommandLine(args, settings_)) {
    ShowUsage();
    return;
  }
  if (!settings_.configFile.empty()) {
    if (!FileExists(settings_.configFile))
      throw TError("Unable to find \"" + QuotedValue(settings_.configFile) + "\" file.");
    Print("Loading config file \"" + QuotedValue(settings_.configFile) + "\"");
    TConfigFile(settings_, dataFolder_).Read(settings_.configFile);
  }
  checkDeleteOlderThanDays();
  Print("# into server \"" + QuotedValue(settings_.serverName) + "\"");

  // Created now, opened by its first use: a run that fails before touching the database
  // leaves it alone.
  connection_ = std::make_unique<Connection>();
  connection_->BoundStatementWaits(serverWaitFactor, minimumServerWaitSeconds);
  printSettings();

  const auto start = std::chrono::steady_clock::now();
  const std::string logFile = UpperCase(Trim(settings_.logFile));
  if (logFile == "TODAY") {
    Print("# TODAY log file");
    importDay(LocalToday());
  } else if (logFile == "YESTERDAY") {
    Print("# YESTERDAY log file");
    importDay(LocalToday() - 1);
  } else {
    int single = -1;
    for (int logType = 0; logType < kLogTypeCount; ++logType)
      if (settings_.logTypes == LogTypeBit(logType)) single = logType;
    if (single < 0) throw TError("conflicting parameters. only SMTP,POP3,AS,AV.");
    importLogType(TLogType(single), {settings_.logFile}, false, LocalToday());
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  Print("Time to import log file = " +
        ElapsedTimeText(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));

  // No report section selected: the report does nothing, so the database need not be opened.
  if (settings_.report.logTypes != 0) database();
  BuildAndSendReport(settings_.report, *connection_, dataFolder_);

  connection_->Close();
  connection_.reset();
  Print("Done.");
}

void TImportRun::checkDeleteOlderThanDays() const {
  const int days = settings_.deleteOlderThanDays;
  TDay oldest = 0;
  if (days >= 0 && !TryAddDays(LocalToday(), -std::int64_t(days), oldest))
    throw TError("DELETEOLDERTHANDAYS=" + std::to_string(days) +
                 " reaches before the year 1; a negative value keeps every row.");
}

void TImportRun::printSettings() {
  Print(std::string("# using ") + SyntaxName(settings_.syntax) + " syntax");
  Print(std::string("# Use span log filenames = ") + TrueFalse(settings_.useLogSpanNames));
  Print(std::string("# Import log details = ") + TrueFalse(settings_.importDetails));
  Print(std::string("# Empty tables before import = ") + TrueFalse(settings_.emptyTables));
  Print(std::string("# Asynchronous query import = ") + TrueFalse(settings_.asyncImport));
  Print("# Base log directory = \"" + QuotedValue(settings_.logBaseDir) + "\"");
}

void TImportRun::importDay(TDay day) {
  for (int type = 0; type < kLogTypeCount; ++type) {
    if (!(settings_.logTypes & LogTypeBit(type))) continue;
    const TLogType logType = TLogType(type);
    if (settings_.useLogSpanNames) {
      importLogType(logType, spanFiles(logType, day), true, day);
    } else {
      importLogType(logType, {settings_.logBaseDir + ServerNameToPath(LogFileName(logType, kSpanNone, day))},
                    false, day);
    }
  }
}

std::vector<std::string> TImportRun::spanFiles(TLogType logType, TDay day) const {
  std::error_code ec;
  if (!fs::is_directory(settings_.logBaseDir, ec)) {
    // A folder that is there but cannot be looked at (permissions) is not a missing one.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      throw TError("Cannot list the log folder \"" + QuotedValue(settings_.logBaseDir) +
                   "\": " + ec.message() + ".");
    throw TError("Directory \"" + QuotedValue(settings_.logBaseDir) + "\" doesn't exists.");
  }
  const fs::path pattern = settings_.logBaseDir + ServerNameToPath(LogFileName(logType, kSpanPattern, day));
  const std::string namePattern = pattern.filename().string();
  const std::string folder = pattern.parent_path().string();

  std::vector<std::string> files;
  fs::directory_iterator it(pattern.parent_path(), ec);
  // A missing subfolder ("antispam/") simply holds no span files. Any other failure would turn
  // into "No <T> file found." and a successful run that imported nothing.
  if (ec == std::errc::no_such_file_or_directory) return files;
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (MatchesWildcards(name, namePattern)) files.push_back(folder + "/" + name);
  }
  if (ec)
    throw TError("Cannot list the log folder \"" + QuotedValue(folder + "/") + "\": " + ec.message() + ".");
  std::sort(files.begin(), files.end());
  return files;
}

void TImportRun::importLogType(TLogType logType, const std::vector<std::string>& files, bool asList,
                               TDay logDate) {
  Connection& db = database();
  TImportLedger ledger(db);
  const std::string& sql = settings_.sqlBeforeDelete[logType];
  if (!Trim(sql).empty()) db.Execute(QString::fromStdString(sql));

  if (settings_.emptyTables) {
    ledger.EmptyLogTable(logType);
  } else if (settings_.deleteOlderThanDays >= 0) {
    Print(LogTypeName(logType) + ":Deleting log data older than " +
          std::to_string(settings_.deleteOlderThanDays) + " days.");
    ledger.DeleteLogsOlderThan(logType, settings_.deleteOlderThanDays);
  }

  if (asList && files.empty()) {
    Print("No " + LogTypeName(logType) + " file found.");
    return;
  }
  // Both end inside each file's table bracket, also on error: the sink's last rows are stored
  // before the UNLOCK TABLES or COMMIT, never after it.
  const std::unique_ptr<TRowSink> sink = MakeRowSink(db);
  const std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(logType, *sink);
  analyzer->ServerName = settings_.serverName;
  analyzer->SaveDetails = settings_.importDetails;
  analyzer->AsyncImport = settings_.asyncImport;
  analyzer->LogDate = logDate;
  for (const std::string& file : files) importFile(ledger, *analyzer, *sink, file);
}

void TImportRun::importFile(TImportLedger& ledger, TLogAnalyzer& analyzer, TRowSink& sink,
                            const std::string& file) {
  const TLogType logType = analyzer.LogType();
  // The path stays the file system's bytes; a file whose fingerprint cannot be read fails here,
  // before anything is stored, since the ledger could not tell it from a log stored already.
  TFileFingerprint print = ReadFileFingerprint(file);
  // The day the log begins with: its first dated line's, else (a time-only log) the analyzer's.
  const TDay day = FirstLogDay(std::string_view(print.head.constData(), std::size_t(print.head.size())))
                       .value_or(analyzer.LogDate);
  const TImportSource source{logType,
                             QString::fromStdString(settings_.serverName),
                             TImportLedger::kProgramImporter,
                             day,
                             print.fileName,
                             std::move(print)};
  const TImportDecision decision = ledger.Decide(source, settings_.reimport);
  if (const std::optional<TImportRecord>& earlier = decision.alreadyImported) {
    const std::string rows = " (" + std::to_string(earlier->rows) + " rows); it is not imported again.";
    if (!decision.importedUnderAnotherName)
      Print(QuotedValue(file) + " was imported on " + ImportTimeText(*earlier) + rows);
    else
      Print(QuotedValue(file) + " is the same log as \"" + QuotedValue(earlier->fileName.toStdString()) +
            "\", imported on " + ImportTimeText(*earlier) + rows);
    return;
  }
  for (const TImportRecord& earlier : decision.replaced) {
    Print(LogTypeName(logType) + ":Deleting the rows of the " +
          (earlier.Finished() ? "import" : "unfinished import") + " of \"" +
          QuotedValue(earlier.fileName.toStdString()) + "\" (" + ImportTimeText(earlier) + ").");
    ledger.DeleteImport(earlier);
  }

  Print(LogTypeName(logType) + ":" + file);
  ledger.Record(source, [&](long long& rowsStored) {
    const std::int64_t before = sink.rowsStored();
    try {
      if (!analyzer.Analyze(file)) throw TError("ERROR");
    } catch (...) {
      // The rows taken before the failure are stored within the bracket and counted.
      try {
        sink.finish();
      } catch (...) {
      }
      rowsStored = sink.rowsStored() - before;
      throw;
    }
    rowsStored = sink.rowsStored() - before;
  });
}

Connection& TImportRun::database() {
  if (!connection_->IsOpen()) {
    connection_->Open(QString::fromStdString(EffectiveConnectionString(settings_, dataFolder_)),
                      settings_.syntax);
    const TTableCreationLock creating(*connection_);
    createMissingLogTables();
  }
  return *connection_;
}

void TImportRun::createMissingLogTables() {
  // A new database has no tables yet. Existing tables are never dropped or changed.
  // Another importer may be making them at the same moment (several mail servers importing
  // into one new database): a table it made first counts as made.
  const QStringList existing = connection_->Tables();
  for (int type = 0; type < kLogTypeCount; ++type) {
    const QString name = QString::fromStdString(LogTableName(type));
    if (existing.contains(name, Qt::CaseInsensitive)) continue;
    const bool created = CreateLogTable(*connection_, TLogType(type));
    if (type == ltSMTP) TSummaryStore(*connection_).CreateForNewTable();
    if (created) Print("# Created table " + name.toStdString());
  }
  // A database of an older KVT has no ledger yet: it starts empty.
  TImportLedger(*connection_).EnsureTable();
}

}  // namespace kvt
