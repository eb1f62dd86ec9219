// Every statement of the searches and the message detail gives the same rows on SQLite and on
// MariaDB over the fixture day.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include "reports/message_detail_query.h"
#include "reports/pop3_search_query.h"
#include "reports/report_presentation.h"
#include "reports/smtp_search_query.h"
#include "reports/value_texts.h"
#include "tests/reports/engine_parity.h"
#include "tests/support/fixture_day.h"

namespace kvt {
namespace {

// One text per value whatever the engine's types; sizes in kB to two decimals.
QString normalized(const QString& column, const QVariant& v) {
  // Each engine returns its own value types, so every cell is turned into one comparable text.
  // NULL becomes a marker, and log, date and time columns go through their decoders.
  if (v.isNull()) return "<NULL>";
  if (column.endsWith("_log", Qt::CaseInsensitive)) return DecodedLogText(v);
  if (column.endsWith("_Date", Qt::CaseInsensitive)) return DateValueText(v);
  if (column.endsWith("_Time", Qt::CaseInsensitive)) return TimeValueText(v);
  // The size as the search shows it: the same text from MySQL's DECIMAL and SQLite's REAL.
  if (column == "MailSize") return DisplayText(*ReportPresentation(TReport::SMTPSearch).column("MailSize"), v);
  bool number = false;
  const double x = v.toString().toDouble(&number);
  // Decimals arrive as text from MariaDB.
  if (number && !column.startsWith("lg_MessageID", Qt::CaseInsensitive)) return QString::number(x, 'g', 12);
  return v.toString();
}

class ReportStatementsParity : public testing::TEngineParityTest {
 protected:
  // The parity fixture passes each cell through valueText before comparing the two engines.
  ReportStatementsParity() { valueText = normalized; }
};

TEST_F(ReportStatementsParity, SearchesAndDetailGiveTheSameRowsInBothEngines) {
  // Both databases receive the same fixture day with stored logs, so equal statements must give
  // equal rows.
  sqlite.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(sqlite, true);
  testing::ImportFixtureDay(*connection, true);
  // 4,498,089 bytes are 4392.6650390625 kB: MySQL's 4392.6650 once read as a double showed 4392.66.
  for (Connection* db : {&sqlite, connection.get()})
    db->Execute("INSERT INTO smtp (lg_Date,lg_Time,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,"
                "lg_Size,lg_Error,lg_ClientSession,lg_MessageID) VALUES ('2007-01-31','10:00:00','o''brien',"
                "'irish.ie','postmaster','',2047,'OK','N','Q1'),('2007-01-31','10:00:01','big','size.org','',"
                "'',4498089,'OK','N','Q2')");
  // The search row and the aggregate must both show 4392.67 for 4,498,089 bytes on each engine.
  for (Connection* db : {&sqlite, connection.get()}) {
    SCOPED_TRACE(db == &sqlite ? "SQLite" : "MariaDB");
    TSMTPSearchQuery q(db->Syntax());
    q.base.fromChecked = false;
    q.messageID = "Q2";
    const TQueryResult row = db->Query(q.Statement());
    ASSERT_EQ(row.rows.size(), 1u);
    // Sets the default locale to US English so that the expected "4,392.67" has a comma; it is not
    // restored afterward.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DisplayText(*ReportPresentation(TReport::SMTPSearch).column("MailSize"),
                          row.rows[0].at(row.columns.indexOf("MailSize"))),
              "4,392.67");
    EXPECT_EQ(ReadSearchTotals(db->Query(q.AggregateStatement())).MailSizeText(), "4,392.67");
  }

  // Each setter is applied on top of a from date of 31 January 2007. The first setter adds
  // nothing, so it compares that date filter alone.
  const std::function<void(TSMTPSearchQuery&)> smtpCases[] = {
      [](TSMTPSearchQuery&) {},
      [](TSMTPSearchQuery& q) {
        q.base.toChecked = true;
        q.base.to = QDate(2007, 1, 31);
      },
      [](TSMTPSearchQuery& q) { q.fromAccount = "o'brien"; },
      [](TSMTPSearchQuery& q) { q.base.ip = "1*"; },
      [](TSMTPSearchQuery& q) { q.fromGroup = QStringList{"northwind.cz", "anna.zeman@fabrikam.com"}; },
      [](TSMTPSearchQuery& q) { q.codes = QStringList{"OK", "SCAN"}; },
      [](TSMTPSearchQuery& q) { q.messageID = "7391"; },
      [](TSMTPSearchQuery& q) { q.base.sessionType = TBaseFilter::TSessionType::Client; },
  };
  int index = 0;
  for (const auto& set : smtpCases) {
    SCOPED_TRACE(index++);
    const auto query = [&set](TSQLSyntax syntax) {
      TSMTPSearchQuery q(syntax);
      q.base.from = QDate(2007, 1, 31);
      set(q);
      return q;
    };
    // compare builds the statement with each engine's syntax and expects the same rows from both.
    compare([&](TSQLSyntax s) { return query(s).Statement(); });
    compare([&](TSQLSyntax s) { return query(s).AggregateStatement(); });
  }
  for (const char* column : {"lg_FromAccount", "lg_ToDomain"})
    compare([&](TSQLSyntax) { return TSMTPSearchQuery::PickListStatement(column); });
  compare([](TSQLSyntax s) { return TSMTPSearchQuery(s).DateRangeStatement(); });
  compare([](TSQLSyntax s) { return TSMTPSearchQuery(s).IPListStatement(); });

  const auto pop3 = [](TSQLSyntax s) {
    TPOP3SearchQuery q(s);
    q.base.from = QDate(2007, 1, 31);
    q.codes = QStringList{"OK"};
    return q;
  };
  compare([&](TSQLSyntax s) { return pop3(s).Statement(); });
  compare([&](TSQLSyntax s) { return pop3(s).AggregateStatement(); });
  compare([](TSQLSyntax) { return TPOP3SearchQuery::AccountListStatement(); });

  // "no'such" carries a quote, so each statement must quote the ID correctly in both engines.
  for (const char* id : {"BB94C96E", "7391C436", "C06FC614", "no'such"}) {
    SCOPED_TRACE(id);
    compare([&](TSQLSyntax s) { return TMessageDetailQuery(s, id).ServerSessionStatement(); }, false);
    compare([&](TSQLSyntax s) { return TMessageDetailQuery(s, id).ClientSessionStatement(); }, false);
    compare([&](TSQLSyntax s) { return TMessageDetailQuery(s, id).AntiSpamStatement(); }, false);
    compare([&](TSQLSyntax s) { return TMessageDetailQuery(s, id).AntiVirusStatement(); }, false);
  }
}

}  // namespace
}  // namespace kvt
