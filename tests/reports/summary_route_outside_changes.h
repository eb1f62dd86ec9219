#pragma once

// Changes of the smtp table made outside KVT, by any statement, and what every statistics
// report answers after each: the same as the raw statement, the days changed read from the rows
// until they are summarized again. Shared by the SQLite and the MariaDB tests.

#include <gtest/gtest.h>

#include <QStringList>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "core/log_analyzer_factory.h"
#include "db/summary_months.h"
#include "db/connection.h"
#include "db/import_ledger.h"
#include "db/row_sink_factory.h"
#include "db/summary_rebuild.h"
#include "db/table_statements.h"
#include "tests/reports/summary_route_cases.h"

namespace kvt::testing {

// A day of the generator (lines SMTP lines) of the server "mx2" stored through the ledger, as an
// import of kvtimp or KVT: the writer that keeps the summaries (and must never fail because of them).
inline void ImportThroughLedger(Connection& db, const QString& folder, const QDate& day, std::uint64_t seed,
                                std::uint64_t lines = 1000) {
  const TDay logDay = EncodeDate(day.year(), day.month(), day.day());
  TGeneratorOptions options;
  options.seed = seed;
  const auto files = GenerateDay(folder.toStdString() + "/", logDay, TDayLogSizes{std::int64_t(lines), 0, 0, 0}, options);
  ASSERT_EQ(files.size(), 1u);
  TImportLedger ledger(db);
  ledger.EnsureTable();
  ledger.Record({ltSMTP, "mx2", TImportLedger::kProgramImporter, logDay, QString::fromStdString(files[0].path), {}},
                [&](long long& rows) {
                  std::unique_ptr<TRowSink> sink = MakeRowSink(db);
                  std::unique_ptr<TLogAnalyzer> analyzer = MakeLogAnalyzer(ltSMTP, *sink);
                  analyzer->ServerName = "mx2";
                  analyzer->LogDate = logDay;
                  analyzer->Analyze(files[0].path);
                  rows = sink->rowsStored();
                });
}

// Runs statements; "{max}" stands for the highest smtp key, "{min}" for the lowest.
inline void RunChange(Connection& db, const QStringList& statements) {
  for (QString sql : statements) {
    const auto key = [&](const char* aggregate) {
      return db.Query(QStringLiteral("SELECT %1(lg_AI) FROM smtp").arg(QLatin1String(aggregate)))
          .rows.at(0)
          .at(0)
          .toString();
    };
    if (sql.contains(QLatin1String("{max}"))) sql.replace(QLatin1String("{max}"), key("MAX"));
    if (sql.contains(QLatin1String("{min}"))) sql.replace(QLatin1String("{min}"), key("MIN"));
    db.Execute(sql);
  }
}

// What a case does after its change, before the reports are compared again.
enum class TThen { Nothing, Import, Rebuild };

struct TOutsideChange {
  std::string name;
  std::function<void(Connection& db, const QString& folder)> apply;
  // The reports compared right after the change (false: only after the writer that follows).
  bool compareAtOnce = true;
  TThen then = TThen::Import;
  // Right after the change, the summaries still answer, the days changed read raw (named in the
  // note when listed here).
  bool partly = false;
  QStringList daysReadRaw = {};
  // A day that is no date is left: its rows stay read raw, named in the note.
  bool unreadableDay = false;
};

inline std::function<void(Connection&, const QString&)> Statements(QStringList statements) {
  return [statements](Connection& db, const QString&) { RunChange(db, statements); };
}

inline std::vector<TOutsideChange> OutsideChanges(TSQLSyntax syntax) {
  const bool mysql = syntax == ssMySQL;
  std::vector<TOutsideChange> changes;
  changes.push_back({"rows added without keys", Statements({
      "INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Duration,lg_Error) VALUES('main','2007-01-30','10:00:00',"
      "5,1,'OK'),('main','2007-01-30','11:00:00',7,NULL,'TARP'),('x','2007-02-04','12:00:00',9,3,'OK')"})});
  changes[0].partly = true;
  changes[0].daysReadRaw = {"2007-01-30", "2007-02-04"};
  // The summaries answer beside a day that only looks changed.
  changes.push_back({"a no-op update of the newest row", Statements({"UPDATE smtp SET lg_Size=lg_Size WHERE lg_AI={max}"}),
                     true, TThen::Nothing, true});
  changes.push_back({"a row moved to another day",
                     Statements({"UPDATE smtp SET lg_Date='2007-03-05' WHERE lg_AI={min}"}), true, TThen::Import, true,
                     {"2007-03-05"}});
  // A day deleted, the summaries rebuilt, the rows put back with their own keys.
  changes.push_back({"rows restored with their own keys",
                     [](Connection& db, const QString&) {
                       RunChange(db, {"CREATE TABLE bak AS SELECT * FROM smtp WHERE lg_Date='2007-02-04'",
                                      "DELETE FROM smtp WHERE lg_Date='2007-02-04'"});
                       TSummaryRebuild(db, std::nullopt, std::nullopt).Run();
                       RunChange(db, {"INSERT INTO smtp SELECT * FROM bak", "DROP TABLE bak"});
                     },
                     true, TThen::Import, true, {"2007-02-04"}});
  // REPLACE of existing keys by rows of another day (SQLite deletes the old rows without a trigger).
  changes.push_back({"REPLACE of existing keys",
                     Statements({"CREATE TABLE bak AS SELECT * FROM smtp WHERE lg_Date='2007-01-31'",
                                 "UPDATE bak SET lg_Date='2007-03-05',lg_Size=lg_Size+1",
                                 "REPLACE INTO smtp SELECT * FROM bak", "DROP TABLE bak"}),
                     true, TThen::Import, true, {"2007-01-31", "2007-03-05"}});
  // Rows added outside KVT, then a prune of another day: the added rows still count.
  changes.push_back({"rows added, then a DELETE",
                     Statements({"INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) VALUES('main',"
                                 "'2007-02-04','09:00:00',5,'OK'),('main','2007-02-04','09:10:00',6,'OK'),"
                                 "('main','2007-02-04','09:20:00',7,'UNK')",
                                 "DELETE FROM smtp WHERE lg_Date='2007-01-30' AND lg_Error='OK'"}),
                     true, TThen::Import, true, {"2007-01-30", "2007-02-04"}});
  // The newest rows deleted and their keys handed out again (SQLite) to rows of another day.
  changes.push_back({"the newest rows deleted, new rows after them",
                     Statements({"DELETE FROM smtp WHERE lg_AI>{max}-3",
                                 "INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) VALUES('main',"
                                 "'2007-01-30','08:00:00',5,'OK')"}),
                     true, TThen::Import, true, {"2007-01-30"}});
  changes.push_back({"rows added with a key far above the others",
                     Statements({"INSERT INTO smtp(lg_AI,lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) VALUES({max}+1000,"
                                 "'main','2007-01-31','08:00:00',5,'OK')"}),
                     true, TThen::Import, true, {"2007-01-31"}});
  // TRUNCATE fires no trigger on MySQL; SQLite has none, its DELETE of every row fires them.
  changes.push_back({"the table emptied", Statements({mysql ? "TRUNCATE TABLE smtp" : "DELETE FROM smtp"})});
  changes.push_back({"the table emptied and rows added outside",
                     Statements({mysql ? "TRUNCATE TABLE smtp" : "DELETE FROM smtp",
                                 "INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) VALUES('main',"
                                 "'2007-02-04','09:00:00',5,'OK')"}),
                     true, TThen::Rebuild});
  // Emptied and filled again with as many rows, all of one day, under the same keys (MySQL: none
  // above the mark, and the other days' summaries are left over).
  changes.push_back({"the table emptied and filled with rows of one day",
                     Statements({"CREATE TABLE bak AS SELECT * FROM smtp", "UPDATE bak SET lg_Date='2007-02-04'",
                                 mysql ? "TRUNCATE TABLE smtp" : "DELETE FROM smtp", "INSERT INTO smtp SELECT * FROM bak",
                                 "DROP TABLE bak"})});
  // Dropped and made again from a backup, without KVT's triggers. MySQL's readers cannot see
  // the triggers (that needs the TRIGGER privilege): its next writer finds them gone.
  changes.push_back(
      {"the table dropped and restored", [syntax](Connection& db, const QString&) {
         RunChange(db, {"CREATE TABLE bak AS SELECT * FROM smtp", "DROP TABLE smtp"});
         RunChange(db, CreateLogTableStatements(syntax, ltSMTP));
         RunChange(db, {"INSERT INTO smtp SELECT * FROM bak WHERE lg_Date<>'2007-01-31'", "DROP TABLE bak",
                        "UPDATE smtp SET lg_Size=lg_Size+1 WHERE lg_Date='2007-02-04'"});
       },
       !mysql});
  changes.push_back({"a summary table dropped", Statements({"DROP TABLE smtp_sum_ip"})});
  changes.push_back({"a rollup table dropped", Statements({"DROP TABLE smtp_sum_daily"})});
  changes.push_back({"the seal of the month being filled dropped", Statements({"DROP TABLE smtp_sum_partial"})});
  // The seal of March (up to 2007-03-06) outlives a later day written outside KVT, not one of its days.
  changes.push_back({"rows added after the sealed day of the month being filled",
                     Statements({"INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) VALUES('main',"
                                 "'2007-03-09','09:00:00',5,'OK')"}),
                     true, TThen::Import, true, {"2007-03-09"}});
  changes.push_back({"the day states dropped", Statements({"DROP TABLE smtp_sum_days"})});
  // Days that are no date: the writers go on, their rows are read raw beside the summaries.
  const QStringList unreadable = mysql ? QStringList{"0000-00-00"} : QStringList{"", "2024-11-31", "30.11.2024"};
  for (const QString& day : unreadable) {
    TOutsideChange change{"a row of day '" + day.toStdString() + "'",
                          Statements({QStringLiteral("UPDATE smtp SET lg_Date='%1' WHERE lg_AI={min}").arg(day)})};
    change.unreadableDay = true;
    change.partly = true;
    change.daysReadRaw = {QStringLiteral("'%1'").arg(day)};
    changes.push_back(change);
    TOutsideChange added{"a row added of day '" + day.toStdString() + "'",
                         Statements({QStringLiteral("INSERT INTO smtp(lg_Server,lg_Date,lg_Time,lg_Size,lg_Error) "
                                                    "VALUES('main','%1','09:00:00',5,'OK')")
                                         .arg(day)})};
    added.unreadableDay = true;
    added.partly = true;
    added.daysReadRaw = change.daysReadRaw;
    changes.push_back(added);
  }
  return changes;
}

// The cases compared after a change: every report over every day, January (a sealed month) and
// a range across the months; the domain lists.
inline bool ComparedAfterAChange(const std::string& name) {
  for (const char* range : {", every day", ", January", ", the fixture day to March", ", server mx2"})
    if (name.size() >= std::strlen(range) && name.compare(name.size() - std::strlen(range), std::string::npos, range) == 0)
      return true;
  return name.rfind("IPs, IP ", 0) == 0;
}

struct TRouteCount {
  int fromSummaries = 0;
  int raw = 0;
  QStringList notes;
};

// Every compared case answers as its raw statement does, whichever way the route goes.
inline TRouteCount ExpectEveryRouteAsRaw(Connection& db, const std::vector<TRouteCase>& cases) {
  TRouteCount count;
  for (const TRouteCase& c : cases) {
    if (!ComparedAfterAChange(c.name)) continue;
    SCOPED_TRACE(c.name);
    const TCaseStatements statements = c.statements(db);
    if (statements.summary.isEmpty()) continue;
    (statements.route.fromSummaries ? count.fromSummaries : count.raw)++;
    if (!count.notes.contains(statements.route.statusText)) count.notes << statements.route.statusText;
    SCOPED_TRACE(statements.route.statement.toStdString());
    ExpectSameAnswer(c, db.Query(statements.raw), db.Query(statements.route.statement));
  }
  using TDir = TKeyStatisticsQuery::TDirection;
  const TSummaryState state = SummaryStateOn(db, DomainListCheck(db.Syntax()));
  for (TDir direction : {TDir::Received, TDir::Sent}) {
    const QString raw = direction == TDir::Sent ? TKeyStatisticsQuery::SentDomainsStatement()
                                                : TKeyStatisticsQuery::ReceivedDomainsStatement();
    const TStatisticsRoute route = ChooseDomainListRoute(db.Syntax(), direction, state);
    EXPECT_EQ(RowTexts(db.Query(raw)), RowTexts(db.Query(route.statement))) << route.statement.toStdString();
  }
  return count;
}

// The fill for these cases: the route database and one day imported through the ledger (the
// newest rows, of 2007-03-06); March, the month being filled, sealed up to that day.
inline void FillOutsideChangeDatabase(Connection& db, const QString& folder) {
  FillRouteDatabase(db, folder);
  ImportThroughLedger(db, folder + "/ledger", QDate(2007, 3, 6), 11);
  TSummaryMonths(db).SealPast(false, nullptr, 1);
  ASSERT_EQ(TSummaryMonths(db).SealedThrough(), std::optional<TDay>(EncodeDate(2007, 3, 6)));
}

// One change: the reports right after it, after the writer that follows (an import, or a
// rebuild), and after "kvtreport summarize", when the summaries answer every day again.
inline void ExpectTheChangeSeen(Connection& db, const QString& folder, const TOutsideChange& change) {
  // The users' domains and an IP of the data before the change (it may take every row).
  const auto busiest = [&](const char* column, const char* also) {
    return db.Query(QString("SELECT %1 FROM smtp WHERE %1<>'' AND %2<>'' GROUP BY %1 ORDER BY COUNT(*) DESC,%1")
                        .arg(column, also))
        .rows.at(0)
        .at(0)
        .toString();
  };
  const std::vector<TRouteCase> cases = RouteCases(busiest("lg_ToDomain", "lg_ToAccount"),
                                                   busiest("lg_FromDomain", "lg_FromAccount"),
                                                   busiest("lg_FromIP", "lg_FromIP"));
  const auto ExpectEveryRouteAsRaw = [&](Connection& on) { return testing::ExpectEveryRouteAsRaw(on, cases); };
  ASSERT_TRUE(ExpectEveryRouteAsRaw(db).raw == 0) << "the summaries answer before the change";
  change.apply(db, folder);
  if (change.compareAtOnce) {
    SCOPED_TRACE("right after the change");
    const TRouteCount count = ExpectEveryRouteAsRaw(db);
    if (change.partly) {
      // Only the days changed come from the rows: the routes still read the summaries.
      EXPECT_EQ(count.raw, 0);
      // Each range's note names the changed days inside it.
      for (const QString& note : count.notes) {
        if (!note.isEmpty()) {
          EXPECT_TRUE(note.startsWith("Summaries not used for ")) << note.toStdString();
        }
      }
      const QString notes = count.notes.join('\n');
      for (const QString& day : change.daysReadRaw) EXPECT_TRUE(notes.contains(day)) << notes.toStdString();
    }
  }
  if (change.then == TThen::Import) {
    SCOPED_TRACE("after the next import");
    EXPECT_NO_THROW(ImportThroughLedger(db, folder + "/next", QDate(2007, 3, 7), 12));
    ExpectEveryRouteAsRaw(db);
  } else if (change.then == TThen::Rebuild) {
    SCOPED_TRACE("after a rebuild of one day");
    EXPECT_NO_THROW(TSummaryRebuild(db, EncodeDate(2007, 2, 4), EncodeDate(2007, 2, 4)).Run());
    ExpectEveryRouteAsRaw(db);
  }
  SCOPED_TRACE("after summarize");
  EXPECT_NO_THROW(TSummaryRebuild(db, std::nullopt, std::nullopt).Run());
  const TRouteCount rebuilt = ExpectEveryRouteAsRaw(db);
  EXPECT_EQ(rebuilt.raw, 0);
  const QString notes = rebuilt.notes.join('\n');
  if (change.unreadableDay) {
    EXPECT_TRUE(notes.contains("days that are no date (" + change.daysReadRaw.value(0) + ")")) << notes.toStdString();
  } else {
    EXPECT_EQ(notes.trimmed().toStdString(), "");
  }
}

// The changes by name, for one test each, and a test name made of it.
inline std::vector<std::string> OutsideChangeNames(TSQLSyntax syntax) {
  std::vector<std::string> names;
  for (const TOutsideChange& change : OutsideChanges(syntax)) names.push_back(change.name);
  return names;
}

inline std::string OutsideChangeTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(info.index);
}

// Runs the change of that name on db (filled by FillOutsideChangeDatabase).
inline void ExpectTheChangeSeen(Connection& db, const QString& folder, const std::string& name) {
  for (const TOutsideChange& change : OutsideChanges(db.Syntax()))
    if (change.name == name) return ExpectTheChangeSeen(db, folder, change);
  FAIL() << "no change " << name;
}

}  // namespace kvt::testing
