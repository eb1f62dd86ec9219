/*
 * Turns kvtreport's command line into one report run. Parse reads and checks every option, then
 * picks the language file, the connection string and the SQL dialect. It keeps the parsed options
 * reachable through two closures, value_ and isSet_, so that later calls can still read them. Run
 * must follow a Parse that did not stop at --help: it opens the database read-only, and runReport
 * builds the query object for the report name, fills a TReportTable from the result and returns it
 * for formatting as table, csv or json. The summarize report first checks the database read-only
 * and then hands over to RunSummarize, the path that writes.
 */
#include "tools/kvtreport/report_command.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <unistd.h>

#include "core/kvt_error.h"
#include "reports/value_texts.h"
#include "core/log_file.h"
#include "db/command_line_secrets.h"
#include "db/connection_string.h"
#include "db/sql_dialect.h"
#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/message_detail_query.h"
#include "reports/report_presentation.h"
#include "reports/pop3_search_query.h"
#include "reports/smtp_search_query.h"
#include "reports/summary_route.h"
#include "reports/summary_statements.h"
#include "reports/tuning_advice.h"
#include "tools/kvtreport/summarize_command.h"

namespace kvt {

namespace {

// The report names accepted as the first positional argument; summarize is branched off in Run,
// and runReport handles the rest, with message as its final else branch.
const QStringList kReports{"global", "duration", "domains", "users",       "ips",
                           "tuning", "smtp-search", "pop3-search", "message", "summarize"};

// Every command-line and lookup error leaves through here as a TError, which main catches, prints
// to stderr and turns into exit code 1.
[[noreturn]] void fail(const QString& message) { throw TError(message.toStdString()); }

// Strict yyyy-MM-dd, so a month written with one digit is rejected. Parse calls this only to
// validate; runReport and Run call it again on the same text to get the value, so those later
// calls cannot fail.
QDate dayOption(const QString& text, const char* option) {
  const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) fail(QStringLiteral("--%1: \"%2\" is not a day (yyyy-mm-dd).").arg(option, text));
  return day;
}

// The parser lives only while parsing; the values are kept as text.
struct TOptions {
  // The value_ and isSet_ closures share ownership of this object through a shared_ptr, which
  // keeps the parser alive after Parse returns.
  QCommandLineParser parser;
  TOptions() {
    parser.setApplicationDescription(QStringLiteral(
        "Runs a report of KVT without a window.\n"
        "kvtreport global|duration|domains|users|ips|tuning|smtp-search|pop3-search [options]\n"
        "kvtreport message <id>\n"
        "kvtreport summarize [--from day] [--to day]: builds the summary tables (writes)"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("report"), QStringLiteral("The report to run."));
    // An option given a value name takes an argument; one without is a flag that only isSet_
    // tests, such as --local-only, --null-from or --raw.
    const auto add = [this](const char* name, const char* description, const char* value = nullptr) {
      if (value)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                            QString::fromLatin1(value)));
      else
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description)));
    };
    add("dsn", "Connection string (default: the one KVT uses). Its password shows in the process list "
        "until kvtreport has read it: prefer --dsn-file.", "string");
    add("dsn-file", "File holding the connection string on one line; - reads it from standard input.", "file");
    add("syntax", "SQL dialect: MySQL, MSAccess, MSSQLServer or SQLite.", "name");
    add("from", "First day, yyyy-mm-dd.", "day");
    add("to", "Last day, yyyy-mm-dd (included).", "day");
    add("ip", "Sender IP (* matches any text).", "ip");
    add("server", "Server name.", "name");
    add("session", "all, server or client.", "type");
    add("codes", "Comma-separated result codes (default: all).", "codes");
    add("group-by", "hour, day, week or month (global).", "slot");
    add("direction", "received or sent (domains, users).", "direction");
    add("domain", "Domain of the accounts (users).", "domain");
    add("local-only", "Only local domains: those in the domains table (domains).");
    add("from-account", "Sender account (smtp-search).", "account");
    add("from-domain", "Sender domain (smtp-search).", "domain");
    add("to-account", "Recipient account (smtp-search).", "account");
    add("to-domain", "Recipient domain (smtp-search).", "domain");
    add("null-from", "Blank sender only (smtp-search).");
    add("message-id", "Message ID prefix (smtp-search).", "id");
    add("account", "Account (pop3-search).", "account");
    add("limit", "At most N rows (searches).", "N");
    add("format", "table (default), csv or json.", "format");
    add("language", "Language file for the titles (default: KVT's config.lng, when there is one).", "file");
    add("raw", "Statistics from the log rows, never from the summary tables.");
  }
};

}  // namespace

// On --help only helpText is filled and value_ and isSet_ stay empty, so Run must not be called;
// main checks helpText before calling Run.
void TReportCommand::Parse(const QStringList& arguments) {
  auto options = std::make_shared<TOptions>();
  QCommandLineParser& p = options->parser;
  // parse fails on an unknown option or an option missing its value; the parser's own message
  // becomes the error.
  if (!p.parse(arguments)) fail(p.errorText());
  if (p.isSet(QStringLiteral("help"))) {
    helpText = p.helpText();
    return;
  }
  positional_ = p.positionalArguments();
  if (positional_.isEmpty()) fail(QStringLiteral("No report given: one of %1.").arg(kReports.join(", ")));
  // What remains after taking the report name must be exactly one message ID for message and
  // nothing for any other report; for example "kvtreport users extra" fails on "extra".
  report_ = positional_.takeFirst();
  if (!kReports.contains(report_)) fail(QStringLiteral("Unknown report \"%1\".").arg(report_));
  if (report_ == QLatin1String("message") ? positional_.size() != 1 : !positional_.isEmpty())
    fail(report_ == QLatin1String("message") ? QStringLiteral("message: give one message ID.")
                                             : QStringLiteral("Unexpected argument \"%1\".").arg(positional_.first()));
  // The closures capture the shared_ptr by value, so Run and runReport can keep reading options
  // after Parse has returned; an option that was not set reads as an empty string.
  value_ = [options](const QString& name) { return options->parser.value(name); };
  isSet_ = [options](const QString& name) { return options->parser.isSet(name); };
  if (isSet_("format")) {
    // Lower-cased so that --format CSV is accepted; without the option, format_ keeps its default
    // of table.
    format_ = value_("format").toLower();
    if (format_ != "table" && format_ != "csv" && format_ != "json")
      fail(QStringLiteral("--format: \"%1\" is not table, csv or json.").arg(value_("format")));
  }

  // The titles in KVT's language: its language file, or the one named.
  const QString languageFile =
      isSet_("language") ? value_("language") : QString::fromStdString(DataFolder()) + QStringLiteral("config.lng");
  // A file named with --language must exist and must load. For the default config.lng, a missing
  // file or a load error is tolerated and the error is ignored.
  if (isSet_("language") && !QFileInfo::exists(languageFile))
    fail(QStringLiteral("--language: the file \"%1\" does not exist.").arg(languageFile));
  const QString languageError = language_.load(languageFile);
  if (!languageError.isEmpty() && isSet_("language")) fail(QStringLiteral("--language: %1").arg(languageError));

  // The connection: options, else KVT's settings, else KVT's default file.
  QSettings settings(QStringLiteral("Tavelin"), QStringLiteral("OrlixLogAnalyzer"));
  // The dialect comes from --syntax, else from the stored SQLsyntax integer, else it keeps the
  // ssSQLite default from the header.
  if (isSet_("syntax"))
    syntax = SQLSyntaxFromName(value_("syntax"));
  else if (settings.contains(QStringLiteral("SQLsyntax")))
    syntax = static_cast<TSQLSyntax>(settings.value(QStringLiteral("SQLsyntax")).toInt());
  // Giving both options is refused rather than letting one of them silently win.
  if (isSet_("dsn") && isSet_("dsn-file")) fail(QStringLiteral("Give --dsn or --dsn-file, not both."));
  if (isSet_("dsn")) {
    connectionString = value_("dsn");
  } else if (isSet_("dsn-file")) {
    connectionString = ReadConnectionStringFile(value_("dsn-file"), QStringLiteral("--dsn-file"));
  } else if (settings.contains(QStringLiteral("DSN"))) {
    connectionString = settings.value(QStringLiteral("DSN")).toString();
  } else {
    // With no connection configured anywhere, the default is kvt.db in KVT's data folder, and the
    // dialect is forced to SQLite unless --syntax was given.
    connectionString = QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(DataFolder()) +
                       QStringLiteral("kvt.db");
    if (!isSet_("syntax")) syntax = ssSQLite;
  }
  // Checked once, whichever of the three sources set syntax, and before any connection is opened.
  if (!HasStatements(syntax)) fail(QStringLiteral("SQLSyntax: Invalid value."));
  // Every filter is checked before the database is opened.
  if (isSet_("from")) dayOption(value_("from"), "from");
  if (isSet_("to")) dayOption(value_("to"), "to");
  if (isSet_("session") && !QStringList{"all", "server", "client"}.contains(value_("session").toLower()))
    fail(QStringLiteral("--session: \"%1\" is not all, server or client.").arg(value_("session")));
  // groupBy is only the output target of this check; runReport parses --group-by again directly
  // into the query.
  TGroupBy groupBy;
  if (isSet_("group-by") && !GroupByFromName(value_("group-by"), groupBy))
    fail(QStringLiteral("--group-by: \"%1\" is not hour, day, week or month.").arg(value_("group-by")));
  if (isSet_("direction") && !QStringList{"received", "sent"}.contains(value_("direction").toLower()))
    fail(QStringLiteral("--direction: \"%1\" is not received or sent.").arg(value_("direction")));
  // Any integer from 0 up is accepted. runReport appends it to the SQL as text and also trims the
  // rows to it, so --limit 0 returns no rows.
  if (isSet_("limit")) {
    bool ok = false;
    const int limit = value_("limit").toInt(&ok);
    if (!ok || limit < 0) fail(QStringLiteral("--limit: \"%1\" is not a number of rows.").arg(value_("limit")));
  }
}

// Requires a prior Parse that did not stop at --help.
QString TReportCommand::Run() {
  const TConnectionTarget target = TranslateConnectionString(connectionString);
  // Checked up front because the SQLite driver would create a missing file when opening it; the
  // error names the file that is missing.
  if (target.driver == QLatin1String("QSQLITE") && !QFileInfo::exists(target.databaseName))
    fail(QStringLiteral("The database \"%1\" does not exist.").arg(target.databaseName));
  if (report_ == QLatin1String("summarize")) {
    // Looked at read-only first: opening it to write would already switch a SQLite file to WAL.
    {
      // A scoped read-only connection, destroyed at the closing brace before RunSummarize opens
      // its own writable one.
      Connection look;
      look.SetReadOnly(true);
      look.Open(connectionString, syntax);
      // The smtp table is matched case-insensitively. The error names the SQLite file, or for
      // other drivers the connection string with its password masked.
      if (!look.Tables().contains(QStringLiteral("smtp"), Qt::CaseInsensitive))
        fail(QStringLiteral("\"%1\" is not a KVT database (it has no smtp table): summarize leaves it as it is.")
                 .arg(target.driver == QLatin1String("QSQLITE") ? target.databaseName : MaskPassword(connectionString)));
    }
    // An invalid QDate leaves that end of the range open. Progress is shown only when stdout is a
    // terminal, so a redirected run gets just the closing text.
    return RunSummarize(connectionString, syntax, isSet_("from") ? dayOption(value_("from"), "from") : QDate(),
                        isSet_("to") ? dayOption(value_("to"), "to") : QDate(), isatty(fileno(stdout)) != 0);
  }
  Connection db;
  db.SetReadOnly(true);
  db.Open(connectionString, syntax);
  // runReport can set notice as a side effect; main prints it to stderr after the report text.
  const TReportTable table = runReport(db);
  if (format_ == QLatin1String("csv")) return table.Csv();
  if (format_ == QLatin1String("json")) return table.Json();
  return table.Table();
}

// Builds the query object for report_, applies the shared filters through setBase and maps the
// result onto the report's presentation columns; every row cap is applied at the end.
TReportTable TReportCommand::runReport(Connection& db) {
  // Fills the filters that every query shares; --from and --to were already validated in Parse, so
  // the dayOption calls here cannot fail.
  const auto setBase = [this](TReportQuery& q) {
    if (isSet_("from")) {
      q.base.fromChecked = true;
      q.base.from = dayOption(value_("from"), "from");
    } else {
      q.base.fromChecked = false;
    }
    q.base.toChecked = isSet_("to");
    if (q.base.toChecked) q.base.to = dayOption(value_("to"), "to");
    q.base.ip = value_("ip");
    q.base.server = value_("server");
    // When --session is not set, the query keeps its own default; a checked value other than
    // server or client maps to All.
    if (isSet_("session")) {
      const QString s = value_("session").toLower();
      q.base.sessionType = s == "server"   ? TBaseFilter::TSessionType::Server
                           : s == "client" ? TBaseFilter::TSessionType::Client
                                           : TBaseFilter::TSessionType::All;
    }
  };
  // Empty entries are skipped, so "250,,550" gives two codes and an unset option gives an empty
  // list.
  const QStringList codes = value_("codes").split(QLatin1Char(','), Qt::SkipEmptyParts);
  // Anything other than sent, including an unset --direction, means received.
  const bool sent = value_("direction").toLower() == QLatin1String("sent");
  const QString limit = value_("limit");
  // The row limit of the searches: LIMIT where the dialect has it, else the rows are cut.
  const auto limited = [&](const QString& sql) {
    // For example, --limit 10 on SQLite appends " LIMIT 10"; on other dialects the SQL is
    // unchanged and the cut at the end trims the result to 10 rows.
    return !limit.isEmpty() && (syntax == ssMySQL || syntax == ssSQLite) ? sql + QStringLiteral(" LIMIT ") + limit
                                                                         : sql;
  };
  // The statistics from the summaries when they hold every day of the range; a note to stderr
  // when they could have answered but did not.
  const auto statistics = [&](const TReportQuery& q, const QString& raw, const QString& summary) {
    // RouteOn chooses which of the two statements runs, with --raw passed in; its statusText
    // replaces notice each time this is called.
    const TStatisticsRoute route = RouteOn(db, q, raw, summary, isSet_("raw"));
    notice = route.statusText;
    return db.Query(route.statement);
  };
  TReportTable table;
  // The window's columns, titled in the language file's words.
  const auto presentation = [this](TReport report, TGroupBy slot = TGroupBy::Day) {
    // Titles come from language_, loaded in Parse; every report except global uses the Day default
    // for slot.
    return ReportPresentation(report).Localized(language_, slot);
  };
  if (report_ == QLatin1String("global")) {
    TGlobalStatisticsQuery q(syntax);
    setBase(q);
    // The return value is ignored because Parse already rejected unknown names; table.groupBy
    // copies the result so that Slot cells are formatted to the same grouping.
    if (isSet_("group-by")) GroupByFromName(value_("group-by"), q.groupBy);
    table.groupBy = q.groupBy;
    table.presentation = presentation(TReport::Global, q.groupBy);
    table.Fill(statistics(q, q.Statement(), SummaryStatement(q)));
  } else if (report_ == QLatin1String("duration")) {
    TDurationQuery q(syntax);
    setBase(q);
    table.presentation = presentation(TReport::Duration);
    table.Fill(statistics(q, q.Statement(), SummaryStatement(q)));
  } else if (report_ == QLatin1String("domains") || report_ == QLatin1String("users") ||
             report_ == QLatin1String("ips")) {
    using TKey = TKeyStatisticsQuery::TKey;
    // The report name also chooses which window's presentation is used further down.
    const TKey key = report_ == QLatin1String("domains") ? TKey::Domain
                     : report_ == QLatin1String("users") ? TKey::User
                                                         : TKey::IP;
    TKeyStatisticsQuery q(syntax, key);
    setBase(q);
    // The domain and user windows count the server's sessions only.
    if (key != TKey::IP) q.base.sessionType = TBaseFilter::TSessionType::Server;
    q.codes = codes;
    q.direction = sent ? TKeyStatisticsQuery::TDirection::Sent : TKeyStatisticsQuery::TDirection::Received;
    q.onlyLocal = isSet_("local-only");
    q.domain = value_("domain");
    table.presentation = presentation(key == TKey::Domain ? TReport::DomainStatistics
                                      : key == TKey::User ? TReport::UserStatistics
                                                          : TReport::IPStatistics);
    table.Fill(statistics(q, q.Statement(), SummaryStatement(q)));
  } else if (report_ == QLatin1String("tuning")) {
    // Tuning runs a global-statistics query built by TuningQuery and turns the result into Warning
    // and Solution rows instead of calling Fill.
    TGlobalStatisticsQuery q = TuningQuery(syntax);
    setBase(q);
    table.presentation = presentation(TReport::Tuning);
    for (const TWarning& w : TuningAdvice(statistics(q, q.Statement(), SummaryStatement(q)))) table.rows.push_back({w.Warning, w.Solution});
  } else if (report_ == QLatin1String("smtp-search")) {
    TSMTPSearchQuery q(syntax);
    setBase(q);
    q.fromAccount = value_("from-account");
    q.fromDomain = value_("from-domain");
    q.toAccount = value_("to-account");
    q.toDomain = value_("to-domain");
    q.nullFrom = isSet_("null-from");
    q.messageID = value_("message-id");
    q.codes = codes;
    table.presentation = presentation(TReport::SMTPSearch);
    // Searches do not go through RouteOn; they query the log rows directly, with the row limit
    // applied.
    table.Fill(db.Query(limited(q.Statement())));
  } else if (report_ == QLatin1String("pop3-search")) {
    TPOP3SearchQuery q(syntax);
    setBase(q);
    q.account = value_("account");
    q.codes = codes;
    table.presentation = presentation(TReport::POP3Search);
    table.Fill(db.Query(limited(q.Statement())));
  } else {  // message
    // The message report has no presentation of its own: two columns are set by hand and filled
    // from four statements, with one row per result row, tagged with the name of its part.
    const TMessageDetailQuery q(syntax, positional_.first());
    table.presentation.columns = {{"Session", "Session"}, {"Log", "Log"}};
    const std::pair<const char*, QString> parts[] = {{"server", q.ServerSessionStatement()},
                                                     {"client", q.ClientSessionStatement()},
                                                     {"antispam", q.AntiSpamStatement()},
                                                     {"antivirus", q.AntiVirusStatement()}};
    for (const auto& [session, sql] : parts) {
      const TQueryResult r = db.Query(sql);
      // When several columns end in _Log, in any case, the last one wins; when none does, the log
      // cell is an empty string rather than NULL.
      int logColumn = -1;
      for (int c = 0; c < r.columns.size(); ++c)
        if (r.columns[c].endsWith(QLatin1String("_Log"), Qt::CaseInsensitive)) logColumn = c;
      for (const QVariantList& row : r.rows)
        table.rows.push_back({QString::fromLatin1(session), logColumn >= 0 ? DecodedLogText(row[logColumn]) : QString()});
    }
    // Fails only when all four statements returned no rows at all.
    if (table.rows.empty()) fail(QStringLiteral("No message with the ID \"%1\".").arg(positional_.first()));
  }
  // Applies to every report, so on dialects without LIMIT only the output is trimmed; for example,
  // 500 rows with --limit 100 keeps the first 100.
  if (!limit.isEmpty() && table.rows.size() > std::size_t(limit.toInt())) table.rows.resize(std::size_t(limit.toInt()));
  return table;
}

}  // namespace kvt
