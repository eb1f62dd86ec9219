/*
 * Runs the built search and message-detail statements against a SQLite database of the fixture
 * day, and checks them against hand-written counts and sums. Read-only tests share the suite's
 * database through db. Tests that insert rows build their own TReportDatabase so that the shared
 * one never changes. Values for the sender, group, message ID and IP cases come from a sample row,
 * so the checks do not depend on particular fixture values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "db/sql_dialect.h"
#include "reports/message_detail_query.h"
#include "reports/pop3_search_query.h"
#include "reports/smtp_search_query.h"
#include "tests/reports/report_database.h"

namespace kvt {
namespace {

using testing::TReportDatabase;

class ReportStatementsSQLite : public testing::TReportDatabaseTest {};

// With the from check off and the to check off by default, the search has no date bound.
TSMTPSearchQuery smtpQuery() {
  TSMTPSearchQuery q(ssSQLite);
  q.base.fromChecked = false;
  return q;
}

// Every filter of the SMTP search runs and finds what a plain count finds.
TEST_F(ReportStatementsSQLite, SMTPSearchFindsWhatItsFiltersSay) {
  // The sample row must have a sender account, a sender domain and a message ID, so that those
  // filters have something to match.
  const auto sample = db->connection.Query(
      "SELECT lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_MessageID,lg_FromIP FROM smtp "
      "WHERE lg_FromAccount<>'' AND lg_FromDomain<>'' AND lg_MessageID<>'' LIMIT 1");
  ASSERT_EQ(sample.rows.size(), 1u);
  const QVariantList s = sample.rows.front();
  const long long all = db->count("SELECT COUNT(*) FROM smtp");
  // More than 20 rows, so a filter that picks a subset can differ from the unfiltered count.
  ASSERT_GT(all, 20);
  const QString ipPrefix = s[5].toString().section('.', 0, 1);
  struct TCase {
    const char* name;
    std::function<void(TSMTPSearchQuery&)> set;
    // countWhere is a hand-written condition with the same meaning as the filter; "WHERE 0"
    // matches no row.
    QString countWhere;
  } cases[] = {
      {"no filter", [](TSMTPSearchQuery&) {}, ""},
      {"the fixture day",
       [](TSMTPSearchQuery& q) {
         // Equal from and to dates cover exactly one day, from that day up to the start of the
         // next.
         q.base.fromChecked = q.base.toChecked = true;
         q.base.from = q.base.to = QDate(2007, 1, 31);
       },
       "WHERE lg_Date='2007-01-31'"},
      {"the day before", [](TSMTPSearchQuery& q) {
         q.base.fromChecked = q.base.toChecked = true;
         q.base.from = q.base.to = QDate(2007, 1, 30);
       }, "WHERE 0"},
      {"sender", [&](TSMTPSearchQuery& q) {
         q.fromAccount = s[0].toString();
         q.fromDomain = s[1].toString();
       }, QString("WHERE lg_FromAccount='%1' AND lg_FromDomain='%2'").arg(s[0].toString(), s[1].toString())},
      {"sender group", [&](TSMTPSearchQuery& q) { q.fromGroup = QStringList{s[1].toString()}; },
       QString("WHERE lg_FromDomain='%1'").arg(s[1].toString())},
      {"blank sender", [](TSMTPSearchQuery& q) { q.nullFrom = true; },
       "WHERE lg_FromAccount='' AND lg_FromDomain=''"},
      {"message ID prefix", [&](TSMTPSearchQuery& q) { q.messageID = s[4].toString().left(4); },
       QString("WHERE substr(lg_MessageID,1,4)='%1'").arg(s[4].toString().left(4))},
      {"IP star", [&](TSMTPSearchQuery& q) { q.base.ip = ipPrefix + ".*"; },
       QString("WHERE lg_FromIP LIKE '%1.%'").arg(ipPrefix)},
      {"codes", [](TSMTPSearchQuery& q) { q.codes = QStringList{"OK", "UNK"}; },
       "WHERE lg_Error='OK' OR lg_Error='UNK'"},
      {"client sessions of server main",
       [](TSMTPSearchQuery& q) {
         // The expected count ignores the server, so this case passes only while the server
         // condition excludes no client-session row of the fixture.
         q.base.server = "main";
         q.base.sessionType = TBaseFilter::TSessionType::Client;
       },
       "WHERE lg_ClientSession='Y'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSMTPSearchQuery q = smtpQuery();
    c.set(q);
    // The same expected count must match both the rows the statement returns and FoundRows from
    // the aggregate.
    const long long expected = db->count("SELECT COUNT(*) FROM smtp " + c.countWhere);
    EXPECT_EQ(static_cast<long long>(db->connection.Query(q.Statement()).rows.size()), expected);
    const TSearchTotals totals = ReadSearchTotals(db->connection.Query(q.AggregateStatement()));
    EXPECT_EQ(totals.FoundRows, expected);
    // SQLite's TOTAL returns 0.0 rather than NULL when no row matches. The sum is divided by
    // 1024.0 to compare with MailSize in kB, with a tolerance of 0.001.
    const double size =
        db->connection.Query("SELECT TOTAL(lg_Size)/1024.0 FROM smtp " + c.countWhere).rows.at(0).at(0).toDouble();
    EXPECT_NEAR(totals.MailSize, size, 0.001);
  }
}

TEST_F(ReportStatementsSQLite, AQuoteInAFilterIsACharacterToFind) {
  // A separate database, because this test inserts a row.
  TReportDatabase own;
  own.connection.Execute(
      "INSERT INTO smtp (lg_Date,lg_Time,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Size,"
      "lg_Error,lg_ClientSession,lg_MessageID,lg_Duration,lg_LogRows,lg_FromIP) VALUES ('2007-01-31',"
      "'10:00:00','o''brien','irish.ie','ann','b.org',2048,'OK','N','Q1',3,1,'1.2.3.4')");
  TSMTPSearchQuery q(ssSQLite);
  q.base.fromChecked = false;
  q.fromAccount = "o'brien";
  const auto rows = own.connection.Query(q.Statement());
  ASSERT_EQ(rows.rows.size(), 1u);
  // Column 5 is MailFrom, joined as account@domain, and column 7 is the size, 2048 bytes / 1024 =
  // 2.0 kB.
  EXPECT_EQ(rows.rows.front().at(5).toString(), "o'brien@irish.ie");
  EXPECT_DOUBLE_EQ(rows.rows.front().at(7).toDouble(), 2.0);
  q.fromAccount.clear();
  // A group item with '@' splits into account and domain, and its quote must be doubled to match.
  q.fromGroup = QStringList{"o'brien@irish.ie"};
  EXPECT_EQ(own.connection.Query(q.Statement()).rows.size(), 1u);
}

// A blank sender matches "<>", and an address without domain shows without "@".
TEST_F(ReportStatementsSQLite, BlankSenderAndAddressWithoutDomain) {
  TReportDatabase own;
  own.connection.Execute(
      "INSERT INTO smtp (lg_Date,lg_Time,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,lg_Size,"
      "lg_Error,lg_ClientSession,lg_MessageID) VALUES ('2007-01-31','10:00:00','','','postmaster','',0,'OK','N',"
      "'Q2')");
  TSMTPSearchQuery q(ssSQLite);
  q.base.fromChecked = false;
  q.nullFrom = true;
  // nullFrom overrides the typed domain, so the row with an empty sender is still found.
  q.fromDomain = "ignored.com";
  const auto rows = own.connection.Query(q.Statement());
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.columns.at(5), "MailFrom");
  // An empty account and domain give an empty MailFrom. A recipient with an empty domain shows as
  // "postmaster", with no '@'.
  EXPECT_EQ(rows.rows.front().at(5).toString(), "");
  EXPECT_EQ(rows.rows.front().at(6).toString(), "postmaster");
}

TEST_F(ReportStatementsSQLite, POP3SearchRuns) {
  const long long all = db->count("SELECT COUNT(*) FROM pop3");
  ASSERT_GT(all, 0);
  TPOP3SearchQuery q(ssSQLite);
  q.base.from = QDate(2007, 1, 31);
  // Every pop3 row must pass a from bound of the fixture day.
  EXPECT_EQ(static_cast<long long>(db->connection.Query(q.Statement()).rows.size()), all);
  const QString account = db->connection.Query("SELECT pop_Account FROM pop3 LIMIT 1").rows.at(0).at(0).toString();
  // Group items are whole accounts and are ORed, so the second item adds only rows that match it.
  q.accountGroup = QStringList{account, "nobody@nowhere"};
  q.codes = QStringList{"OK", "PASS"};
  const long long expected = db->count(
      QString("SELECT COUNT(*) FROM pop3 WHERE pop_Account=%1 AND pop_Error IN('OK','PASS')")
          .arg(QuotedSQLString(account, ssSQLite)));
  EXPECT_EQ(static_cast<long long>(db->connection.Query(q.Statement()).rows.size()), expected);
  const TSearchTotals totals = ReadSearchTotals(db->connection.Query(q.AggregateStatement()));
  EXPECT_EQ(totals.FoundRows, expected);
  EXPECT_FALSE(db->connection.Query(TPOP3SearchQuery::AccountListStatement()).rows.empty());
}

TEST_F(ReportStatementsSQLite, EmptyResultTotalsAreZero) {
  TSMTPSearchQuery q = smtpQuery();
  // A message ID that matches nothing gives zero totals rather than a failed read.
  q.messageID = "no such id";
  const TSearchTotals totals = ReadSearchTotals(db->connection.Query(q.AggregateStatement()));
  EXPECT_EQ(totals.FoundRows, 0);
  EXPECT_EQ(totals.MailSize, 0.0);
}

TEST_F(ReportStatementsSQLite, MessageDetailStatementsRun) {
  const auto received = db->connection.Query(
      "SELECT lg_MessageID FROM smtp WHERE lg_ClientSession='N' AND lg_MessageID<>'' LIMIT 1");
  ASSERT_EQ(received.rows.size(), 1u);
  const QString id = received.rows.front().at(0).toString();
  // The same message relayed twice: the later client session is the one shown.
  TReportDatabase own;
  // The same message gets two client sessions, at 11:00 and 12:00, in the private database.
  for (const char* time : {"11:00:00", "12:00:00"})
    own.connection.Execute(QString("INSERT INTO smtp (lg_Date,lg_Time,lg_ClientSession,lg_MessageID,lg_Size) "
                                   "VALUES ('2007-01-31','%1','Y','%2',1)")
                               .arg(time, id));
  const TMessageDetailQuery detail(ssSQLite, id);
  const auto client = own.connection.Query(detail.ClientSessionStatement());
  ASSERT_EQ(client.rows.size(), 1u);
  // Column 1 is the time. Descending order with LIMIT 1 keeps only the later session.
  EXPECT_EQ(client.rows.front().at(1).toString(), "12:00:00");
  EXPECT_EQ(db->connection.Query(detail.ServerSessionStatement()).columns.size(), 23);
  EXPECT_FALSE(db->connection.Query(detail.ServerSessionStatement()).rows.empty());
  // The ID was picked from a server session ('N'), and the shared database has no client session
  // for it.
  EXPECT_TRUE(db->connection.Query(detail.ClientSessionStatement()).rows.empty());
  // These two statements only have to run without an error.
  db->connection.Query(detail.AntiSpamStatement());
  db->connection.Query(detail.AntiVirusStatement());
  const auto av = db->connection.Query("SELECT av_MessageID FROM antivirus WHERE av_MessageID<>'' LIMIT 1");
  // The anti-virus check runs only if the fixture has an antivirus row with a message ID.
  if (!av.rows.empty()) {
    const TMessageDetailQuery virus(ssSQLite, av.rows.front().at(0).toString());
    EXPECT_FALSE(db->connection.Query(virus.AntiVirusStatement()).rows.empty());
  }
  for (const QString& statement : {TSMTPSearchQuery::PickListStatement("lg_FromDomain"),
                                   smtpQuery().DateRangeStatement(), smtpQuery().IPListStatement()})
    EXPECT_FALSE(db->connection.Query(statement).rows.empty()) << statement.toStdString();
}

}  // namespace
}  // namespace kvt
