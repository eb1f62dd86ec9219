/*
 * Checks the SQL text that the search, sort and message-detail query builders produce, without
 * running it against a database. A table of SMTP filter settings pairs each setting with the WHERE
 * clause expected in each of the four dialects. One loop builds a fresh query for every case and
 * dialect, applies the setter and compares BuildWhere. The POP3 cases do the same, with one
 * expected text shared by all dialects. Further tests check how Statement and AggregateStatement
 * join the select to the WHERE, the date-range and IP-list statements, the error for a dialect
 * outside the four, the ascending and descending sort toggle, and the per-dialect form of the
 * message-detail statements.
 */
#include <gtest/gtest.h>

#include <functional>

#include "reports/message_detail_query.h"
#include "reports/pop3_search_query.h"
#include "reports/report_query.h"
#include "reports/smtp_search_query.h"

namespace kvt {
namespace {

// kDialects, kDialectNames and each case's where array are indexed together, so index 0 is MySQL
// and index 3 is SQLite; the test loops run d from 0 to 3 over all three.
constexpr TSQLSyntax kDialects[] = {ssMySQL, ssMSAccess, ssMSSQLServer, ssSQLite};
const char* const kDialectNames[] = {"MySQL", "MSAccess", "MSSQLServer", "SQLite"};

// One filter setting and the WHERE clause it gives in each dialect (MySQL, MSAccess,
// MSSQLServer, SQLite).
struct TSMTPCase {
  const char* name;
  // set receives a query already built for the dialect under test and changes only the filter
  // fields that its case is about.
  std::function<void(TSMTPSearchQuery&)> set;
  // An empty string here means BuildWhere returns no WHERE keyword at all, not an empty condition.
  const char* where[4];
};

// Turns both date bounds off so that only the condition under test appears. The "from-day only"
// case skips this and still gets a lower bound and no upper one, which shows that a new query has
// the from check on and the to check off.
void noDates(TReportQuery& q) {
  q.base.fromChecked = false;
  q.base.toChecked = false;
}

// Across dialects only two things differ. Dates are written as 'yyyy-mm-dd' for MySQL and SQLite,
// #mm-dd-yyyy# for Access and 'dd/mm/yyyy' for SQL Server. A backslash is doubled only for MySQL.
// Every other filter gives the same text in all four dialects.
const TSMTPCase kSMTPCases[] = {
    {"no filter", [](TSMTPSearchQuery& q) { noDates(q); }, {"", "", "", ""}},
    {"from-day only",
     [](TSMTPSearchQuery& q) { q.base.from = QDate(2007, 1, 31); },
     {"WHERE (lg_Date>='2007-01-31')", "WHERE (lg_Date>=#01-31-2007#)", "WHERE (lg_Date>='31/01/2007')",
      "WHERE (lg_Date>='2007-01-31')"}},
    {"to-day 31 December gives 1 January of the next year",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // The to bound includes its whole day, because BuildWhere compares with a strict less-than
       // against the following day.
       q.base.toChecked = true;
       // 31 December 2006 plus one day rolls over the month and the year, which gives
       // lg_Date<'2007-01-01' in every date format.
       q.base.to = QDate(2006, 12, 31);
     },
     {"WHERE (lg_Date<'2007-01-01')", "WHERE (lg_Date<#01-01-2007#)", "WHERE (lg_Date<'01/01/2007')",
      "WHERE (lg_Date<'2007-01-01')"}},
    {"IP with a star matches with LIKE everywhere",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       q.base.ip = "192.168.*";
     },
     {"WHERE lg_FromIP LIKE '192.168.%'", "WHERE lg_FromIP LIKE '192.168.%'",
      "WHERE lg_FromIP LIKE '192.168.%'", "WHERE lg_FromIP LIKE '192.168.%'"}},
    {"IP, server and server sessions",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       q.base.ip = "10.0.0.1";
       q.base.server = "main";
       // The Server session type becomes lg_ClientSession='N'; Client becomes 'Y', as in the next
       // case. The conditions come in the order IP, server, session.
       q.base.sessionType = TBaseFilter::TSessionType::Server;
     },
     {"WHERE lg_FromIP='10.0.0.1' AND lg_Server='main' AND lg_ClientSession='N'",
      "WHERE lg_FromIP='10.0.0.1' AND lg_Server='main' AND lg_ClientSession='N'",
      "WHERE lg_FromIP='10.0.0.1' AND lg_Server='main' AND lg_ClientSession='N'",
      "WHERE lg_FromIP='10.0.0.1' AND lg_Server='main' AND lg_ClientSession='N'"}},
    {"blank sender wins over a typed domain",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // nullFrom replaces both sender conditions with tests for empty strings, so the typed
       // domain and account below never reach the clause.
       q.nullFrom = true;
       q.fromDomain = "example.com";
       q.fromAccount = "joe";
     },
     {"WHERE lg_FromAccount='' AND lg_FromDomain=''", "WHERE lg_FromAccount='' AND lg_FromDomain=''",
      "WHERE lg_FromAccount='' AND lg_FromDomain=''", "WHERE lg_FromAccount='' AND lg_FromDomain=''"}},
    {"typed texts are trimmed, domain before account on the sender side",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       q.base.sessionType = TBaseFilter::TSessionType::Client;
       // Leading and trailing spaces are trimmed. The sender side emits the domain before the
       // account, while the recipient side emits the account before the domain.
       q.fromAccount = " joe ";
       q.fromDomain = "a.com ";
       q.toAccount = "ann";
       q.toDomain = "b.org";
     },
     {"WHERE lg_ClientSession='Y' AND lg_FromDomain='a.com' AND lg_FromAccount='joe' AND lg_ToAccount='ann' "
      "AND lg_ToDomain='b.org'",
      "WHERE lg_ClientSession='Y' AND lg_FromDomain='a.com' AND lg_FromAccount='joe' AND lg_ToAccount='ann' "
      "AND lg_ToDomain='b.org'",
      "WHERE lg_ClientSession='Y' AND lg_FromDomain='a.com' AND lg_FromAccount='joe' AND lg_ToAccount='ann' "
      "AND lg_ToDomain='b.org'",
      "WHERE lg_ClientSession='Y' AND lg_FromDomain='a.com' AND lg_FromAccount='joe' AND lg_ToAccount='ann' "
      "AND lg_ToDomain='b.org'"}},
    {"a group wins over typed texts",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       q.fromGroup = QStringList{"joe@a.com", "b.org", "ann@"};
       q.fromDomain = "ignored.com";
       q.toGroup = QStringList{"@c.net"};
       q.toAccount = "ignored";
     },
     {"WHERE ((lg_FromDomain='a.com' AND lg_FromAccount='joe') OR lg_FromDomain='b.org' OR "
      "lg_FromAccount='ann') AND (lg_ToDomain='c.net')",
      "WHERE ((lg_FromDomain='a.com' AND lg_FromAccount='joe') OR lg_FromDomain='b.org' OR "
      "lg_FromAccount='ann') AND (lg_ToDomain='c.net')",
      "WHERE ((lg_FromDomain='a.com' AND lg_FromAccount='joe') OR lg_FromDomain='b.org' OR "
      "lg_FromAccount='ann') AND (lg_ToDomain='c.net')",
      "WHERE ((lg_FromDomain='a.com' AND lg_FromAccount='joe') OR lg_FromDomain='b.org' OR "
      "lg_FromAccount='ann') AND (lg_ToDomain='c.net')"}},
    {"a group without items adds no condition",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // An empty group still counts as set. It suppresses the typed account but contributes no
       // condition itself, so the whole WHERE is empty.
       q.fromGroup = QStringList{};
       q.fromAccount = "ignored";
     },
     {"", "", "", ""}},
    {"message ID prefix",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // The message ID is trimmed and matched as a prefix, so " AB12 " becomes LIKE 'AB12%'.
       q.messageID = " AB12 ";
     },
     {"WHERE lg_MessageID LIKE 'AB12%'", "WHERE lg_MessageID LIKE 'AB12%'", "WHERE lg_MessageID LIKE 'AB12%'",
      "WHERE lg_MessageID LIKE 'AB12%'"}},
    {"checked codes in list order",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // The codes become a single IN list in the order given; they are not sorted or
       // deduplicated.
       q.codes = QStringList{"OK", "AV", "CA"};
     },
     {"WHERE lg_Error IN('OK','AV','CA')", "WHERE lg_Error IN('OK','AV','CA')",
      "WHERE lg_Error IN('OK','AV','CA')", "WHERE lg_Error IN('OK','AV','CA')"}},
    {"quotes and backslashes are escaped for the dialect",
     [](TSMTPSearchQuery& q) {
       noDates(q);
       // The single quote is doubled in all four dialects. The backslash in "a\\b" is doubled only
       // for MySQL, which gives the two-backslash text that the expected MySQL literal spells as
       // four escapes.
       q.fromAccount = "o'brien";
       q.toDomain = "a\\b";
     },
     {"WHERE lg_FromAccount='o''brien' AND lg_ToDomain='a\\\\b'",
      "WHERE lg_FromAccount='o''brien' AND lg_ToDomain='a\\b'",
      "WHERE lg_FromAccount='o''brien' AND lg_ToDomain='a\\b'",
      "WHERE lg_FromAccount='o''brien' AND lg_ToDomain='a\\b'"}},
};

// A new query is built for every case and dialect pair, so no setting carries over between cases.
// SCOPED_TRACE names the pair in any failure.
TEST(SMTPSearchQuery, ConditionsPerDialect) {
  for (const TSMTPCase& c : kSMTPCases) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(std::string(c.name) + " / " + kDialectNames[d]);
      TSMTPSearchQuery q(kDialects[d]);
      c.set(q);
      EXPECT_EQ(q.BuildWhere().toStdString(), c.where[d]);
    }
  }
}

TEST(SMTPSearchQuery, StatementIsTheSelectFollowedByTheWhere) {
  TSMTPSearchQuery q(ssMySQL);
  // With no filter, the MySQL statement ends "FROM smtp " with a trailing space and no WHERE.
  // Sizes are divided by 1024 into kB.
  noDates(q);
  EXPECT_EQ(q.Statement().toStdString(),
            "SELECT lg_FromIP,lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,"
            "CONCAT(lg_FromAccount,IF(lg_FromDomain<>'','@',''),lg_FromDomain) AS MailFrom,"
            "CONCAT(lg_ToAccount,IF(lg_ToDomain<>'','@',''),lg_ToDomain) AS MailTo,lg_Size/1024 MailSize, "
            "lg_ClientSession, lg_Duration,lg_MessageID,lg_Error,lg_logRows,lg_log FROM smtp ");
  // Once a condition exists, the WHERE follows that trailing space directly. AggregateStatement
  // reuses the same WHERE under COUNT and SUM.
  q.codes = QStringList{"OK"};
  EXPECT_TRUE(q.Statement().endsWith("FROM smtp WHERE lg_Error IN('OK')"));
  EXPECT_EQ(q.AggregateStatement().toStdString(),
            "SELECT COUNT(*) AS FoundRows,SUM(lg_Size) AS MailBytes FROM smtp WHERE lg_Error IN('OK')");
  // A query with default filters is enough here, because the size expressions depend only on the
  // dialect. SQL Server divides by 1024.00 and casts to BIGINT before summing.
  TSMTPSearchQuery server(ssMSSQLServer);
  EXPECT_TRUE(server.SelectText().contains("lg_Size/1024.00 AS MailSize"));
  EXPECT_TRUE(server.AggregateStatement().contains("SUM(CAST(lg_Size AS BIGINT))"));
}

TEST(POP3SearchQuery, ConditionsPerDialect) {
  struct TCase {
    const char* name;
    std::function<void(TPOP3SearchQuery&)> set;
    const char* where;  // the same text in every dialect for these filters
  } cases[] = {
      {"no filter", [](TPOP3SearchQuery& q) { noDates(q); }, ""},
      {"IP star and client sessions use the pop columns",
       [](TPOP3SearchQuery& q) {
         noDates(q);
         q.base.ip = "10.*";
         q.base.sessionType = TBaseFilter::TSessionType::Client;
       },
       "WHERE pop_FromIP LIKE '10.%' AND pop_ClientSession='Y'"},
      {"account trimmed, codes",
       [](TPOP3SearchQuery& q) {
         noDates(q);
         q.account = " joe@a.com ";
         q.codes = QStringList{"OK"};
       },
       "WHERE pop_Account='joe@a.com' AND pop_Error IN('OK')"},
      {"group items are whole accounts and win over the typed account",
       [](TPOP3SearchQuery& q) {
         noDates(q);
         q.account = "ignored";
         q.accountGroup = QStringList{"joe@a.com", "o'brien"};
         q.codes = QStringList{"OK", "PASS"};
       },
       "WHERE (pop_Account='joe@a.com' OR pop_Account='o''brien') AND pop_Error IN('OK','PASS')"},
      {"empty group and no code add nothing",
       [](TPOP3SearchQuery& q) {
         noDates(q);
         q.accountGroup = QStringList{};
       },
       ""},
  };
  for (const TCase& c : cases) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(std::string(c.name) + " / " + kDialectNames[d]);
      TPOP3SearchQuery q(kDialects[d]);
      c.set(q);
      EXPECT_EQ(q.BuildWhere().toStdString(), c.where);
    }
  }
  // The same date filter is written against the pop_ columns of the pop3 table.
  TPOP3SearchQuery q(ssMySQL);
  q.base.fromChecked = true;
  q.base.from = QDate(2007, 1, 31);
  EXPECT_EQ(q.BuildWhere().toStdString(), "WHERE (pop_Date>='2007-01-31')");
  EXPECT_EQ(q.DateRangeStatement().toStdString(), "SELECT Min(pop_Date),Max(pop_Date) FROM pop3");
  // For SQLite, the date range is built from two scalar subqueries whose aliases repeat the column
  // names that the MySQL form produces.
  EXPECT_EQ(TPOP3SearchQuery(ssSQLite).DateRangeStatement().toStdString(),
            "SELECT (SELECT Min(pop_Date) FROM pop3) AS \"Min(pop_Date)\",(SELECT Max(pop_Date) FROM pop3) AS "
            "\"Max(pop_Date)\"");
  EXPECT_EQ(q.IPListStatement().toStdString(), "SELECT DISTINCT pop_FromIP FROM pop3 ORDER BY pop_FromIP");
}

TEST(POP3SearchQuery, UnknownDialectIsNotImplemented) {
  // 4 is one past the last dialect in kDialects. Statement must throw for it with the message "Not
  // implemented.".
  TPOP3SearchQuery q(static_cast<TSQLSyntax>(4));
  try {
    q.Statement();
    // Reached only if Statement returns without throwing.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Not implemented.");
  }
}

// NextSortText starts a new column ascending, adds DESC when the same column is chosen again, and
// drops DESC on the third choice. A different column restarts ascending whatever the old direction
// was.
TEST(ReportQuery, SortToggleGivesAscendingDescendingAscending) {
  QString sort;
  sort = NextSortText(sort, "MailFrom");
  EXPECT_EQ(sort, "MailFrom");
  sort = NextSortText(sort, "MailFrom");
  EXPECT_EQ(sort, "MailFrom DESC");
  sort = NextSortText(sort, "MailFrom");
  EXPECT_EQ(sort, "MailFrom");
  EXPECT_EQ(NextSortText("MailFrom DESC", "lg_Date"), "lg_Date");
  // SortedStatement appends ORDER BY, reusing a trailing space when the statement has one and
  // adding a space when it doesn't. An empty sort leaves the statement unchanged.
  EXPECT_EQ(SortedStatement("SELECT a FROM t ", "a DESC"), "SELECT a FROM t ORDER BY a DESC");
  EXPECT_EQ(SortedStatement("SELECT a FROM t WHERE x=1", "a"), "SELECT a FROM t WHERE x=1 ORDER BY a");
  EXPECT_EQ(SortedStatement("SELECT a FROM t", ""), "SELECT a FROM t");
}

TEST(MessageDetailQuery, StatementsPerDialect) {
  // The quote in the ID must come out doubled in every statement built from it.
  const TMessageDetailQuery mysql(ssMySQL, "AB'1");
  EXPECT_TRUE(mysql.ServerSessionStatement().endsWith("FROM smtp WHERE lg_MessageID='AB''1'  AND lg_ClientSession='N'"));
  EXPECT_TRUE(mysql.ClientSessionStatement().startsWith("SELECT lg_Date,lg_Time,lg_Size,"));
  // MySQL, and SQLite below, pick the latest client session by ordering on date and time
  // descending and ending with LIMIT 1. Access instead puts TOP 1 after SELECT and leaves a
  // trailing space at the end.
  EXPECT_TRUE(mysql.ClientSessionStatement().endsWith(
      "WHERE lg_MessageID='AB''1' AND lg_ClientSession='Y' ORDER BY lg_Date DESC, lg_Time DESC LIMIT 1"));
  const TMessageDetailQuery access(ssMSAccess, "X");
  EXPECT_TRUE(access.ClientSessionStatement().startsWith("SELECT TOP 1 lg_Date,"));
  EXPECT_TRUE(access.ClientSessionStatement().endsWith("ORDER BY lg_Date DESC, lg_Time DESC "));
  EXPECT_EQ(access.AntiVirusStatement().toStdString(),
            "SELECT av_Virusname,av_Filename,av_Log,av_LogRows FROM antivirus WHERE av_MessageID='X'");
  EXPECT_TRUE(TMessageDetailQuery(ssSQLite, "X").ClientSessionStatement().endsWith("LIMIT 1"));
}

}  // namespace
}  // namespace kvt
