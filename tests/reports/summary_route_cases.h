#pragma once

// The statistics reports in every filter combination, each as the statement over the log rows
// and the one over the summary tables, and the database both are compared on: the fixture day
// and two generated days of another server, summarized by the rebuild statements.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bench/log_generator.h"
#include "core/log_analyzer_factory.h"
#include "db/connection.h"
#include "db/row_sink_factory.h"
#include "db/summary_months.h"
#include "db/table_statements.h"
#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/summary_route.h"
#include "reports/summary_statements.h"
#include "reports/tuning_advice.h"
#include "tests/support/fixture_day.h"
#include "tests/support/summaries.h"

namespace kvt::testing {

// Generated days of the server "mx2" beside the fixture day's "main". Summarized, January and
// February are sealed months (March is the newest).
inline const QDate kGeneratedDays[] = {QDate(2007, 1, 30), QDate(2007, 2, 4), QDate(2007, 3, 5)};

// Imports a day of bench's generator (SMTP only) the way the importers do.
inline void ImportGeneratedDay(Connection& db, const QString& folder, const QDate& day, std::uint64_t seed) {
  const TDay logDay = EncodeDate(day.year(), day.month(), day.day());
  TGeneratorOptions options;
  options.seed = seed;
  for (const TGeneratedFile& file :
       GenerateDay(folder.toStdString() + "/", logDay, TDayLogSizes{4000, 0, 0, 0}, options)) {
    std::unique_ptr<TRowSink> sink = MakeRowSink(db);
    std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(TLogType(file.logType), *sink);
    analyzer->ServerName = "mx2";
    analyzer->LogDate = logDay;
    LockLogTable(db, TLogType(file.logType));
    analyzer->Analyze(file.path);
    UnlockLogTables(db);
  }
}

// The fixture day, the generated days, a local domain list; then summarized.
inline void FillRouteDatabase(Connection& db, const QString& folder) {
  ImportFixtureDay(db, false);
  std::uint64_t seed = 5;
  for (const QDate& day : kGeneratedDays) ImportGeneratedDay(db, folder + "/" + day.toString("yyyyMMdd"), day, seed++);
  db.Execute("CREATE TABLE domains(domainname VARCHAR(50) NOT NULL PRIMARY KEY )");
  // The two busiest recipient domains and the busiest sender domain.
  QStringList local;
  for (const char* column : {"lg_ToDomain", "lg_FromDomain"})
    for (const QVariantList& row :
         db.Query(QString("SELECT %1 FROM smtp WHERE %1<>'' GROUP BY %1 ORDER BY COUNT(*) DESC,%1").arg(column)).rows)
      if (!local.contains(row[0].toString()) && local.size() < (QString(column) == "lg_ToDomain" ? 2 : 3))
        local << row[0].toString();
  for (const QString& domain : local) db.Execute(QString("INSERT INTO domains(domainname)VALUES('%1')").arg(domain));
  Summarize(db);
}

// A case's statements on a database: over the log rows, over the day summaries ("" where a filter
// needs rows), and the one the route chooses there (the sealed months from their rollups).
struct TCaseStatements {
  QString raw;
  QString summary;
  TStatisticsRoute route;
};

struct TRouteCase {
  std::string name;
  std::function<TCaseStatements(Connection& db)> statements;
  bool summarized = true;  // whether the summaries answer this case
  bool ranked = false;     // ORDER BY the count: rows of equal counts come in no defined order
  bool tuning = false;     // the advice depends on the row order
};

// Every statistics report x slot / direction / key / session type / code filter / local domains /
// IP filter / days / server. The users' domains: a recipient and a sender domain with accounts;
// someIP: a sender IP of the data.
inline std::vector<TRouteCase> RouteCases(const QString& receivedDomain, const QString& sentDomain, const QString& someIP) {
  std::vector<TRouteCase> cases;
  const auto add = [&](std::string name, auto make, bool summarized, bool ranked = false, bool tuning = false) {
    cases.push_back({std::move(name),
                     [make](Connection& db) {
                       const auto q = make(db.Syntax());
                       return TCaseStatements{q.Statement(), SummaryStatement(q),
                                              RouteOn(db, q, q.Statement(), SummaryStatement(q))};
                     },
                     summarized, ranked, tuning});
  };
  using TSession = TBaseFilter::TSessionType;
  struct TBase {
    const char* name;
    std::function<void(TBaseFilter&)> set;
    bool needsRows;
  };
  const auto days = [](QDate from, QDate to) {
    return [from, to](TBaseFilter& b) {
      b.fromChecked = b.toChecked = true;
      b.from = from;
      b.to = to;
    };
  };
  const TBase bases[] = {
      {"every day", [](TBaseFilter& b) { b.fromChecked = false; }, false},
      {"fixture day", [](TBaseFilter& b) { b.fromChecked = b.toChecked = true; b.from = b.to = QDate(2007, 1, 31); }, false},
      {"from the fixture day", [](TBaseFilter& b) { b.fromChecked = true; b.from = QDate(2007, 1, 31); }, false},
      {"to the fixture day", [](TBaseFilter& b) { b.fromChecked = false; b.toChecked = true; b.to = QDate(2007, 1, 31); }, false},
      {"server mx2", [](TBaseFilter& b) { b.fromChecked = false; b.server = "mx2"; }, false},
      {"client sessions", [](TBaseFilter& b) { b.fromChecked = false; b.sessionType = TSession::Client; }, false},
      {"server sessions", [](TBaseFilter& b) { b.fromChecked = false; b.sessionType = TSession::Server; }, false},
      {"IP pattern", [](TBaseFilter& b) { b.fromChecked = false; b.ip = "1*"; }, true},
      // A sealed month alone, parts of two, one between days of others.
      {"January", days(QDate(2007, 1, 1), QDate(2007, 1, 31)), false},
      {"mid-January to mid-February", days(QDate(2007, 1, 15), QDate(2007, 2, 10)), false},
      {"the fixture day to March", days(QDate(2007, 1, 31), QDate(2007, 3, 31)), false},
  };
  for (TGroupBy g : {TGroupBy::Hour, TGroupBy::Day, TGroupBy::Week, TGroupBy::Month})
    for (const TBase& b : bases)
      add("global by " + GroupByName(g).toStdString() + ", " + b.name,
          [g, set = b.set](TSQLSyntax s) {
            TGlobalStatisticsQuery q(s);
            q.groupBy = g;
            set(q.base);
            return q;
          },
          !b.needsRows);
  for (const TBase& b : bases)
    add(std::string("duration, ") + b.name,
        [set = b.set](TSQLSyntax s) {
          TDurationQuery q(s);
          set(q.base);
          return q;
        },
        !b.needsRows);
  for (const TBase& b : bases)
    add(std::string("tuning, ") + b.name,
        [set = b.set](TSQLSyntax s) {
          TGlobalStatisticsQuery q = TuningQuery(s);
          set(q.base);
          return q;
        },
        !b.needsRows, false, true);

  using TKey = TKeyStatisticsQuery::TKey;
  using TDir = TKeyStatisticsQuery::TDirection;
  const QStringList codeFilters[] = {{}, {"OK"}, {"TARP", "DNSBL", "UNK"}};
  for (TKey key : {TKey::Domain, TKey::User, TKey::IP})
    for (TDir dir : {TDir::Received, TDir::Sent})
      for (bool local : {false, true})
        for (const QStringList& codes : codeFilters)
          for (const TBase& b : bases) {
            if ((local && key != TKey::Domain) || (key == TKey::IP && dir == TDir::Sent)) continue;
            const std::string name = std::string(key == TKey::Domain ? "domains" : key == TKey::User ? "users" : "IPs") +
                                     (dir == TDir::Sent ? " sent" : " received") + (local ? ", local only" : "") +
                                     ", codes " + codes.join('+').toStdString() + ", " + b.name;
            add(name,
                [=, set = b.set](TSQLSyntax s) {
                  TKeyStatisticsQuery q(s, key);
                  set(q.base);
                  q.direction = dir;
                  q.onlyLocal = local;
                  q.codes = codes;
                  q.domain = dir == TDir::Received ? receivedDomain : sentDomain;
                  return q;
                },
                !b.needsRows || key == TKey::IP, true);
          }
  // The IP statistics with an exact IP and with every IP ("*").
  for (const QString& ip : {QString("*"), someIP, someIP.left(someIP.indexOf('.') + 1) + "*"})
    add("IPs, IP " + ip.toStdString(),
        [ip](TSQLSyntax s) {
          TKeyStatisticsQuery q(s, TKeyStatisticsQuery::TKey::IP);
          q.base.fromChecked = false;
          q.base.sessionType = TBaseFilter::TSessionType::All;
          q.base.ip = ip;
          return q;
        },
        true, true);
  return cases;
}

// A result as texts, one per row ("v1|v2|..."), the engine's values as they come.
inline QStringList RowTexts(const TQueryResult& result) {
  QStringList rows;
  for (const QVariantList& row : result.rows) {
    QStringList values;
    for (const QVariant& v : row) values << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
    rows << values.join('|');
  }
  return rows;
}

// The raw and the summary answer of a case are the same: columns, rows in order, values as the
// engine gives them. Ranked results: the counts in the same order and the same rows, rows of
// equal counts in any order (the statements leave it open).
inline void ExpectSameAnswer(const TRouteCase& c, const TQueryResult& raw, const TQueryResult& summary) {
  ASSERT_EQ(raw.columns, summary.columns);
  const QStringList rawRows = RowTexts(raw);
  const QStringList summaryRows = RowTexts(summary);
  if (!c.ranked) {
    EXPECT_EQ(rawRows, summaryRows);
    if (c.tuning) {
      EXPECT_EQ(TuningAdvice(raw), TuningAdvice(summary));
    }
    return;
  }
  const qsizetype count = raw.columns.indexOf("Conteggio");
  ASSERT_GE(count, 0);
  QStringList rawCounts, summaryCounts;
  for (const QVariantList& row : raw.rows) rawCounts << row[count].toString();
  for (const QVariantList& row : summary.rows) summaryCounts << row[count].toString();
  EXPECT_EQ(rawCounts, summaryCounts);
  QStringList a = rawRows, b = summaryRows;
  a.sort();
  b.sort();
  EXPECT_EQ(a, b);
}

// The user window's two domain lists: the raw statement's list equals the one over the day
// summaries and the routed one (sealed months from the rollup) where the summaries answer.
inline void ExpectTheSameDomainLists(Connection& db) {
  using TDir = TKeyStatisticsQuery::TDirection;
  const TSummaryState state = SummaryStateOn(db, DomainListCheck(db.Syntax()));
  for (TDir direction : {TDir::Received, TDir::Sent}) {
    SCOPED_TRACE(direction == TDir::Sent ? "sent domains" : "received domains");
    const QString raw = direction == TDir::Sent ? TKeyStatisticsQuery::SentDomainsStatement()
                                                : TKeyStatisticsQuery::ReceivedDomainsStatement();
    const QStringList rawList = RowTexts(db.Query(raw));
    EXPECT_GT(rawList.size(), 3);
    if (state.Complete()) {
      EXPECT_EQ(rawList, RowTexts(db.Query(DomainListSummaryStatement(db.Syntax(), direction))));
    }
    const TStatisticsRoute route = ChooseDomainListRoute(db.Syntax(), direction, state);
    EXPECT_EQ(route.fromSummaries, state.Usable());
    if (route.fromSummaries && !state.sealed.isEmpty()) {
      EXPECT_TRUE(route.statement.contains("smtp_sum_domain_month ")) << route.statement.toStdString();
    }
    EXPECT_EQ(rawList, RowTexts(db.Query(route.statement))) << route.statement.toStdString();
  }
}

// Runs every case on db (and the domain lists): the raw statement against the one over the day summaries and the one
// the route chooses (sealed months from their rollups) where the summaries answer, the raw
// route's rows otherwise. Returns how many routes read a month rollup. summariesExact false:
// days changed outside KVT, so only the route is compared (the summaries alone differ).
inline int ExpectEveryCaseTheSame(Connection& db, bool summariesExact = true) {
  const auto busiest = [&](const char* domain, const char* account) {
    return db.Query(QString("SELECT %1 FROM smtp WHERE %1<>'' AND %2<>'' AND lg_ClientSession='N' GROUP BY %1 "
                            "ORDER BY COUNT(*) DESC,%1")
                        .arg(domain, account))
        .rows.at(0)
        .at(0)
        .toString();
  };
  int nonEmpty = 0;
  int fromMonths = 0;
  const QString someIP =
      db.Query("SELECT lg_FromIP FROM smtp WHERE lg_FromIP<>'' GROUP BY lg_FromIP ORDER BY COUNT(*) DESC,lg_FromIP")
          .rows.at(0)
          .at(0)
          .toString();
  for (const TRouteCase& c :
       RouteCases(busiest("lg_ToDomain", "lg_ToAccount"), busiest("lg_FromDomain", "lg_FromAccount"), someIP)) {
    SCOPED_TRACE(c.name);
    const TCaseStatements statements = c.statements(db);
    EXPECT_EQ(statements.summary.isEmpty(), !c.summarized);
    if (statements.summary.isEmpty()) continue;
    const TQueryResult rawResult = db.Query(statements.raw);
    nonEmpty += rawResult.rows.empty() ? 0 : 1;
    if (summariesExact) ExpectSameAnswer(c, rawResult, db.Query(statements.summary));
    if (!statements.route.fromSummaries) continue;
    if (statements.route.statement.contains("_month ") || statements.route.statement.contains(" smtp_sum_daily ") ||
        statements.route.statement.contains(" smtp_sum_hour_slots "))
      ++fromMonths;
    SCOPED_TRACE(statements.route.statement.toStdString());
    ExpectSameAnswer(c, rawResult, db.Query(statements.route.statement));
  }
  // The fixture day has no TARP, DNSBL or UNK: a few combinations find no row.
  EXPECT_GT(nonEmpty, 150);
  ExpectTheSameDomainLists(db);
  return fromMonths;
}

// The newest month (March: 2007-03-05) sealed up to its newest day: every report over it reads
// its rollup up to that day, alike; a later day written leaves that seal, a day of it up to the
// sealed one takes it away. Leaves the seal away.
inline void ExpectTheMonthBeingFilledReadFromItsRollup(Connection& db) {
  TSummaryMonths months(db);
  EXPECT_EQ(months.SealPast(false, nullptr, 1), 0);
  ASSERT_EQ(months.SealedThrough(), std::optional<TDay>(EncodeDate(2007, 3, 5)));
  TKeyStatisticsQuery ips(db.Syntax(), TKeyStatisticsQuery::TKey::IP);
  ips.base.fromChecked = false;
  const TStatisticsRoute route = RouteOn(db, ips, ips.Statement(), SummaryStatement(ips));
  // January to March 5 from the rollup in one part, the days after from the day table.
  EXPECT_TRUE(route.statement.contains("smtp_sum_ip_month") && route.statement.contains("2007-03-06"))
      << route.statement.toStdString();
  EXPECT_GT(ExpectEveryCaseTheSame(db), 50);
  // A range ending before the sealed day reads March from its days.
  ips.base.toChecked = true;
  ips.base.to = QDate(2007, 3, 4);
  EXPECT_FALSE(RouteOn(db, ips, ips.Statement(), SummaryStatement(ips)).statement.contains("2007-03-06"));

  db.Execute("INSERT INTO smtp_sum_hour(sm_Date,sm_Hour,sm_Count) VALUES('2007-03-20',1,0)");
  db.Execute("DELETE FROM smtp_sum_hour WHERE sm_Date='2007-03-20'");
  db.Execute("UPDATE smtp_sum_hour SET sm_Count=sm_Count WHERE sm_Date='2007-02-04'");
  EXPECT_EQ(months.SealedThrough(), std::optional<TDay>(EncodeDate(2007, 3, 5)));
  EXPECT_EQ(months.SealPast(), 1);  // February again
  db.Execute("UPDATE smtp_sum_hour SET sm_Count=sm_Count WHERE sm_Date='2007-03-05'");
  EXPECT_EQ(months.SealedThrough(), std::nullopt);
  EXPECT_GT(ExpectEveryCaseTheSame(db), 50);
}

}  // namespace kvt::testing
