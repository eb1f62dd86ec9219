// The statistics windows' statements per dialect, their texts, totals and tuning advice.
#include <gtest/gtest.h>

#include <QLocale>

#include "tests/support/column_totals.h"
#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/statistics_texts.h"
#include "reports/tuning_advice.h"

namespace kvt {
namespace {

// The MySQL column list shared by every grouping case, put in at %1; it ends in FROM smtp and a
// space, so the expected texts continue with WHERE straight after %1.
const QString kMySQLGlobalColumns =
    "Count(*) AS Processed,SUM(IF(lg_Error='OK',1,0)) AS Succeeded,SUM(IF(lg_Error<>'OK',1,0))/Count(*)*100 AS "
    "PercSuccessed,SUM(IF(lg_Error='ANA',1,0)) AS ANA,SUM(IF(lg_Error='AV',1,0)) AS AV,SUM(IF(lg_Error='DBF',1,0)) "
    "AS DBF,SUM(IF(lg_Error='DNSBL',1,0)) AS DNSBL,SUM(IF(lg_Error='SDME',1,0)) AS SDME,SUM(IF(lg_Error='SCAN',1,0)) "
    "AS SCAN,SUM(IF(lg_Error='TARP',1,0)) AS TARP,SUM(IF(lg_Error='UNK',1,0)) AS UNK,SUM(IF(lg_Error='WDNR',1,0)) AS "
    "WDNR,SUM(IF(lg_Error='CNC',1,0)) AS CNC,SUM(IF(lg_Error='CA',1,0)) AS CA,SUM(IF(lg_Error='ERROR',1,0)) AS "
    "ERROR,SUM(lg_Size)/1024 AS MailSize FROM smtp ";

// MySQL statements are compared as whole texts. Its hour slot is a day count plus HOUR/24,
// truncated to 14 decimals, so 10:00 adds 10/24 to the day's whole number; weeks come from
// YEARWEEK and months from year*100+month, as 200701.
TEST(GlobalStatisticsQuery, StatementsPerDialect) {
  struct TCase {
    TSQLSyntax syntax;
    TGroupBy groupBy;
    const char* expected;
  } cases[] = {
      {ssMySQL, TGroupBy::Hour, "SELECT truncate(HOUR(lg_Time)/24+TO_DAYS(lg_Date)-693959,14) AS Tempo,%1"
                                "WHERE (lg_Date>='2007-01-31')GROUP BY Tempo"},
      {ssMySQL, TGroupBy::Day, "SELECT lg_Date AS Tempo,%1WHERE (lg_Date>='2007-01-31')GROUP BY Tempo"},
      {ssMySQL, TGroupBy::Week, "SELECT YEARWEEK(lg_Date) AS Tempo,%1WHERE (lg_Date>='2007-01-31')GROUP BY Tempo"},
      {ssMySQL, TGroupBy::Month,
       "SELECT (Year(lg_Date)*100+Month(lg_Date)) AS Tempo,%1WHERE (lg_Date>='2007-01-31')GROUP BY Tempo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(GroupByName(c.groupBy).toStdString());
    TGlobalStatisticsQuery q(c.syntax);
    // With the from date checked, the only condition is lg_Date>='2007-01-31', followed by GROUP
    // BY without a space.
    q.base.fromChecked = true;
    q.base.from = QDate(2007, 1, 31);
    q.groupBy = c.groupBy;
    EXPECT_EQ(q.Statement().toStdString(), QString(c.expected).arg(kMySQLGlobalColumns).toStdString());
  }
  // The other dialects: their own conditional sums, size division and GROUP BY the slot.
  struct TDialectCase {
    TSQLSyntax syntax;
    TGroupBy groupBy;
    const char* start;
    const char* contains;
    const char* end;
  } dialects[] = {
      {ssMSAccess, TGroupBy::Hour, "SELECT lg_Date+Hour(lg_Time)/24 AS Tempo,Count(*) AS Processed,"
                                   "SUM(Iif(lg_Error='OK',1,0)) AS Succeeded,SUM(Iif(lg_Error<>'OK',1,0))/Count(*)*100 "
                                   "AS PercSuccessed,SUM(Iif(lg_Error='ANA',1,0)) AS ANA,",
       "SUM(Iif(lg_Error='ERROR',1,0)) AS ERROR,SUM(lg_Size)/1024 AS MailSize FROM smtp ",
       "FROM smtp GROUP BY lg_Date+Hour(lg_Time)/24"},
      {ssMSAccess, TGroupBy::Month, "SELECT (Year(lg_Date)*100+Month(lg_Date)) AS Tempo,", "AS MailSize",
       "GROUP BY (Year(lg_Date)*100+Month(lg_Date))"},
      {ssMSSQLServer, TGroupBy::Hour, "SELECT DATEADD(hour,DATEPART(hour,lg_Time),lg_Date) AS Tempo,Count(*) AS "
                                      "Processed,SUM(CASE WHEN lg_Error='OK' THEN 1 ELSE 0 END) AS Succeeded,",
       "SUM(CASE WHEN lg_Error='CA' THEN 1 ELSE 0 END) AS CA,SUM(CASE WHEN lg_Error='ERROR' THEN 1 ELSE 0 END) AS "
       "ERROR,SUM(lg_Size)/1024.00 AS MailSize FROM smtp ",
       "FROM smtp GROUP BY DATEADD(hour,DATEPART(hour,lg_Time),lg_Date)"},
      {ssMSSQLServer, TGroupBy::Day, "SELECT lg_Date AS Tempo,", "/1024.00 AS MailSize", "GROUP BY lg_Date"},
      {ssSQLite, TGroupBy::Day, "SELECT lg_Date AS Tempo,Count(*) AS Processed,SUM(CASE WHEN lg_Error='OK' THEN 1 "
                                "ELSE 0 END) AS Succeeded,SUM(CASE WHEN lg_Error<>'OK' THEN 1 ELSE 0 END)*100.0/Count(*) AS PercSuccessed,",
       "round(SUM(lg_Size)/1024.0,4) AS MailSize FROM smtp ", "FROM smtp  GROUP BY Tempo"},
      {ssSQLite, TGroupBy::Month, "SELECT CAST(strftime('%Y%m',lg_Date) AS INTEGER) AS Tempo,", "AS MailSize",
       "GROUP BY Tempo"},
  };
  // The other dialects are checked by a prefix, a fragment anywhere and a suffix. MSAccess and
  // MSSQLServer group by the slot expression itself, MySQL and SQLite by the alias Tempo; SQLite
  // multiplies by 100.0 before dividing so the share avoids integer division, and it rounds
  // MailSize to four decimals.
  for (const TDialectCase& c : dialects) {
    SCOPED_TRACE(c.start);
    // The base filter stays as constructed; the expected endings show nothing between FROM smtp
    // and GROUP BY.
    TGlobalStatisticsQuery q(c.syntax);
    q.groupBy = c.groupBy;
    const std::string sql = q.Statement().toStdString();
    // rfind at position 0 can only match at the start, so 0 means the statement begins with start.
    EXPECT_EQ(sql.rfind(c.start, 0), 0u) << sql;
    EXPECT_NE(sql.find(c.contains), std::string::npos) << sql;
    EXPECT_TRUE(sql.ends_with(c.end)) << sql;
  }
}

TEST(DurationQuery, StatementsPerDialect) {
  // MySQL divides by 1048576 for megabytes; the MSSQL and SQLite forms differ in ROUND's
  // arguments, a decimal divisor, rounding to four places and a space before GROUP BY.
  const QString mysql =
      "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
      "MaxDuration,AVG(lg_Duration) AS AvgDuration,ROUND(SUM(lg_Duration)) AS SumDuration,SUM(lg_Size)/1048576 AS "
      "SumSize FROM smtp WHERE lg_ClientSession='N'GROUP BY lg_Error";
  const QString mssql =
      "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
      "MaxDuration,AVG(lg_Duration) AS AvgDuration,ROUND(SUM(lg_Duration),0) AS SumDuration,"
      "SUM(lg_Size)/1048576.00 AS SumSize FROM smtp WHERE lg_ClientSession='N'GROUP BY lg_Error";
  const QString sqlite =
      "SELECT lg_Error,COUNT(*) AS MailCount, MIN(lg_Duration) AS MinDuration,MAX(lg_Duration) AS "
      "MaxDuration,round(AVG(lg_Duration),4) AS AvgDuration,SUM(lg_Duration) AS SumDuration,"
      "round(SUM(lg_Size)/1048576.0,4) AS SumSize FROM smtp WHERE lg_ClientSession='N' GROUP BY lg_Error";
  // MSAccess gets exactly MySQL's text.
  const std::pair<TSQLSyntax, QString> cases[] = {
      {ssMySQL, mysql}, {ssMSAccess, mysql}, {ssMSSQLServer, mssql}, {ssSQLite, sqlite}};
  for (const auto& [syntax, expected] : cases) {
    SCOPED_TRACE(int(syntax));
    TDurationQuery q(syntax);
    q.base.fromChecked = false;
    // Server sessions show as lg_ClientSession='N' in every dialect.
    q.base.sessionType = TBaseFilter::TSessionType::Server;
    EXPECT_EQ(q.Statement().toStdString(), expected.toStdString());
  }
}

TEST(KeyStatisticsQuery, StatementsPerDialect) {
  using TKey = TKeyStatisticsQuery::TKey;
  using TDir = TKeyStatisticsQuery::TDirection;
  // Each case pins dialect, key, direction and local flag to one full statement; the aliases
  // Dominio, Utente and IP follow the key.
  struct TCase {
    const char* name;
    TSQLSyntax syntax;
    TKey key;
    TDir direction;
    bool onlyLocal;
    const char* expected;
  } cases[] = {
      {"domains MySQL", ssMySQL, TKey::Domain, TDir::Received, false,
       "SELECT lg_ToDomain AS Dominio,Count(*) AS Conteggio,SUM(lg_Size)/1024 Dimensione,SUM(lg_Duration) Durata, "
       "SUM(IF(lg_Error<>'OK',1,0)) Failed, SUM(IF(lg_Error='OK',1,0)) Succeeded FROM smtp WHERE "
       "lg_ClientSession='N' AND lg_Error IN('OK','TARP') GROUP BY Dominio ORDER BY Conteggio DESC"},
      {"local domains MSAccess", ssMSAccess, TKey::Domain, TDir::Sent, true,
       "SELECT lg_FromDomain AS Dominio,Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS "
       "Durata, SUM(IiF(lg_Error<>'OK',1,0)) AS Failed, SUM(IiF(lg_Error='OK',1,0)) AS Succeeded FROM smtp ,domains "
       "WHERE lg_ClientSession='N' AND lg_Error IN('OK','TARP') AND lg_FromDomain=domains.domainname GROUP BY "
       "lg_FromDomain ORDER BY Count(*) DESC"},
      {"domains MSSQLServer", ssMSSQLServer, TKey::Domain, TDir::Received, false,
       "SELECT lg_ToDomain AS Dominio,Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS "
       "Durata, SUM(CASE WHEN lg_Error<>'OK' THEN 1 ELSE 0 END) AS Failed, SUM(CASE WHEN lg_Error='OK' THEN 1 ELSE 0 "
       "END) AS Succeeded FROM smtp WHERE lg_ClientSession='N' AND lg_Error IN('OK','TARP') GROUP BY lg_ToDomain "
       "ORDER BY Conteggio DESC"},
      {"users MySQL", ssMySQL, TKey::User, TDir::Sent, false,
       "SELECT lg_FromAccount AS Utente,Count(*) AS Conteggio,SUM(lg_Size)/1024 Dimensione,SUM(lg_Duration) Durata, "
       "SUM(IF(lg_Error<>'OK',1,0)) Failed, SUM(IF(lg_Error='OK',1,0)) Succeeded FROM smtp WHERE "
       "lg_ClientSession='N' AND lg_Error IN('OK','TARP') AND lg_FromDomain='o''neil.ie' GROUP BY Utente ORDER BY "
       "Conteggio DESC"},
      {"IPs MySQL", ssMySQL, TKey::IP, TDir::Received, true,
       "SELECT lg_FromIP AS IP,Count(*) AS Conteggio,SUM(lg_Size)/1024 AS Dimensione,SUM(lg_Duration) AS Durata, "
       "SUM(IF(lg_Error<>'OK',1,0)) AS Failed, SUM(IF(lg_Error='OK',1,0)) AS Succeeded FROM smtp WHERE "
       "lg_ClientSession='N' AND lg_Error IN('OK','TARP') GROUP BY IP ORDER BY Conteggio DESC"},
      {"IPs SQLite", ssSQLite, TKey::IP, TDir::Received, false,
       "SELECT lg_FromIP AS IP,Count(*) AS Conteggio,round(SUM(lg_Size)/1024.0,4) AS Dimensione,SUM(lg_Duration) "
       "AS Durata, SUM(CASE WHEN lg_Error<>'OK' THEN 1 ELSE 0 END) AS Failed, SUM(CASE WHEN lg_Error='OK' THEN 1 "
       "ELSE 0 END) AS Succeeded FROM smtp WHERE lg_ClientSession='N' AND lg_Error IN('OK','TARP') GROUP BY "
       "lg_FromIP ORDER BY Conteggio DESC"},
  };
  // Only the domain case with onlyLocal adds the domains table and the join on the direction's
  // domain column; the IP case with onlyLocal set stays unjoined, and MSAccess orders by Count(*)
  // rather than by the alias.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKeyStatisticsQuery q(c.syntax, c.key);
    q.base.fromChecked = false;
    q.direction = c.direction;
    q.onlyLocal = c.onlyLocal;
    // These codes become IN('OK','TARP') in each statement.
    q.codes = QStringList{"OK", "TARP"};
    // The quote is doubled in the only statement that uses the domain, the users case:
    // lg_FromDomain='o''neil.ie'.
    q.domain = "o'neil.ie";
    EXPECT_EQ(q.Statement().toStdString(), std::string(c.expected));
  }
}

TEST(StatisticsTexts, SlotTexts) {
  // Hour values come as MySQL's decimal text, a double or a QDateTime, and the fraction goes to
  // the nearest hour: 0.9583×24 is 22.999, shown as 23:00, and 0.4167×24 is 10.0008, shown as
  // 10:00.
  struct TCase {
    TGroupBy groupBy;
    QVariant value;
    const char* text;
  } cases[] = {
      {TGroupBy::Hour, QVariant(QString("39113.4167")), "2007-01-31 10:00:00"},  // MySQL's four decimals
      {TGroupBy::Hour, QVariant(39113.0), "2007-01-31 00:00:00"},
      {TGroupBy::Hour, QVariant(39113.9583), "2007-01-31 23:00:00"},
      {TGroupBy::Hour, QVariant(QDateTime(QDate(2007, 1, 31), QTime(22, 0))), "2007-01-31 22:00:00"},
      {TGroupBy::Day, QVariant(QDate(2007, 1, 31)), "2007-01-31"},
      {TGroupBy::Day, QVariant(QString("2007-01-31")), "2007-01-31"},
      {TGroupBy::Week, QVariant(200705), "2007-W05"},
      {TGroupBy::Week, QVariant(QString("200653")), "2006-W53"},
      {TGroupBy::Month, QVariant(200701), "2007-01"},
      {TGroupBy::Month, QVariant(QString("200512")), "2005-12"},
      {TGroupBy::Month, QVariant(), ""},
  };
  // Weeks and months read a six-digit year and number given as int or text, 200653 giving
  // 2006-W53; a null value gives an empty text.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SlotText(c.groupBy, c.value).toStdString(), std::string(c.text));
  }
}

TEST(StatisticsTexts, DurationAndNameTexts) {
  // Under an hour the text is mm:ss, from an hour on h:mm:ss with unbounded hours: 307 is 05:07
  // and 360000 is 100:00:00.
  const std::pair<long long, const char*> durations[] = {
      {0, "00:00"}, {59, "00:59"}, {307, "05:07"}, {3600, "01:00:00"}, {3605, "01:00:05"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : durations) EXPECT_EQ(DurationText(seconds).toStdString(), text) << seconds;
  // Averages: a half goes to the even neighbour.
  EXPECT_EQ(DurationText(WholeSeconds(QVariant(90.5))), "01:30");
  // The engine's decimal text is read as a number first, so 91.5000 rounds to the even 92 just as
  // 90.5 goes to 90.
  EXPECT_EQ(DurationText(WholeSeconds(QVariant(QString("91.5000")))), "01:32");
  EXPECT_EQ(WholeSeconds(QVariant()), 0);
  // A null name is N/A and an empty one <>, so the two stay apart.
  EXPECT_EQ(NameText(QVariant()), "N/A");
  EXPECT_EQ(NameText(QVariant(QString(""))), "<>");
  EXPECT_EQ(NameText(QVariant(QString("a.org"))), "a.org");
}

TEST(GlobalStatisticsQuery, SharesThresholdAndCellTexts) {
  // The default locale is fixed to US English so 1500 prints with a comma as 1,500; it stays set
  // for later tests in the same process.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // share is -1 when nothing was processed, shown as #; otherwise it is the rounded percentage, 3
  // of 200 being 1.5 and so 2.
  struct TCase {
    double value, processed;
    int share;
    const char* percentText;
    const char* countText;
  } cases[] = {
      {0, 0, -1, "#", "0"},             // no sessions: no share
      {1, 200, 0, "0 %", "1"},          // 0.5 % to the even neighbour
      {3, 200, 2, "2 %", "3"},          // 1.5 % to 2
      {1, 100, 1, "1 %", "1"},
      {1500, 1500, 100, "100 %", "1,500"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.percentText);
    // CodeCellText shows the percentage when its third argument is true and the plain count
    // otherwise.
    EXPECT_EQ(CodeShare(c.value, c.processed), c.share);
    EXPECT_EQ(CodeCellText(c.value, c.processed, true).toStdString(), c.percentText);
    EXPECT_EQ(CodeCellText(c.value, c.processed, false).toStdString(), c.countText);
    // Threshold 100 highlights nothing; 0 every share of at least 1; no share never.
    EXPECT_FALSE(IsHighlighted(c.share, 100));
    EXPECT_EQ(IsHighlighted(c.share, 0), c.share >= 1);
  }
}

// Unsummed columns total 0. MailCount adds 3+2; SumDuration adds 10 and a null that counts for
// nothing; SumSize adds 1.25 and the text 0.25 read as a number, giving 1.5.
TEST(ColumnTotals, SumsOnlyTheSummedColumnsAndNullsAddNothing) {
  TQueryResult r;
  r.columns = {"lg_Error", "MailCount", "MinDuration", "SumDuration", "SumSize"};
  r.rows = {{"OK", 3, 1, 10, 1.25}, {"UNK", 2, 0, QVariant(), QString("0.25")}};
  const QVector<double> totals = ColumnTotals(r, {"MailCount", "SumDuration", "SumSize"});
  EXPECT_EQ(totals, (QVector<double>{0, 5, 0, 10, 1.5}));
  // With no rows there is still one zero per column, five here.
  EXPECT_EQ(ColumnTotals(TQueryResult{r.columns, {}}, {"MailCount"}), (QVector<double>(5, 0.0)));
}

// Builds one grid row per map, each column taking the map's value or else the default below.
TQueryResult dayRows(const std::vector<std::map<QString, double>>& days) {
  TQueryResult r;
  r.columns = TGlobalStatisticsQuery::GridColumns();
  for (const auto& day : days) {
    QVariantList row;
    // Unnamed measures are busy; AV and CNC busier still, so only the named ones can be advised.
    for (const QString& c : r.columns)
      row << (day.count(c) ? QVariant(day.at(c)) : QVariant(c == "AV" || c == "CNC" ? 1100.0 : 100.0));
    r.rows.push_back(row);
  }
  return r;
}

// Advice follows a day's smallest measures: with TARP at 0 and the rest at 100 or more, only
// tarpitting is advised.
TEST(TuningAdvice, DayWithoutTarpAndAtMostThreeWarningsPerDay) {
  // A day without TARP among busy codes: TARP is the smallest.
  EXPECT_EQ(TuningAdvice(dayRows({{{"TARP", 0}}})),
            (TWarningList{{"Tarpitting", "Activate tarpitting for"}}));
  // Equal values keep the list's order: DNSBL, ANA, AV, DBF come first, so AV counts, TARP not.
  EXPECT_EQ(TuningAdvice(dayRows({{{"DNSBL", 0}, {"ANA", 0}, {"AV", 0}, {"DBF", 0}, {"TARP", 0}}})),
            (TWarningList{{"Antivirus", "Apply some rule to prevent common virus"}}));
  // TARP, AV and CNC smallest on each of N days: 3 warnings per day, in list order.
  const std::map<QString, double> worst{{"TARP", 0}, {"AV", 1}, {"CNC", 2}};
  // Two identical days give six warnings; the first three are checked in order.
  const TWarningList three = TuningAdvice(dayRows({worst, worst}));
  ASSERT_EQ(three.size(), 6u);
  EXPECT_EQ(three[0].Warning, "Tarpitting");
  EXPECT_EQ(three[1].Warning, "Antivirus");
  EXPECT_EQ(three[2].Warning, "CNC");
  // NULL measures count as 0.
  TQueryResult nulls = dayRows({{}});
  // Only CNC is made null; every other measure keeps 100, or AV's 1100, so CNC alone is advised.
  nulls.rows[0][nulls.columns.indexOf("CNC")] = QVariant();
  EXPECT_EQ(TuningAdvice(nulls), (TWarningList{{"CNC", "Could not connect"}}));
}

}  // namespace
}  // namespace kvt
