// Every statement of the searches and the message detail gives the same rows on SQLite and on
// MariaDB over the fixture day.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <algorithm>
#include <functional>

#include "reports/message_detail_query.h"
#include "reports/pop3_search_query.h"
#include "reports/smtp_search_query.h"
#include "reports/value_texts.h"
#include "tests/support/fixture_day.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// One text per value whatever the engine's types; sizes in kB to two decimals.
QString normalized(const QString& column, const QVariant& v) {
  if (v.isNull()) return "<NULL>";
  if (column.endsWith("_log", Qt::CaseInsensitive)) return DecodedLogText(v);
  if (column.endsWith("_Date", Qt::CaseInsensitive)) return DateValueText(v);
  if (column.endsWith("_Time", Qt::CaseInsensitive)) return TimeValueText(v);
  if (column == "MailSize") return QString::number(v.toDouble(), 'f', 2);
  bool number = false;
  const double x = v.toString().toDouble(&number);
  if (number && v.typeId() != QMetaType::QString) return QString::number(x, 'g', 12);
  return v.toString();
}

// The rows as sorted texts (the statements have no ORDER BY).
QStringList rowsOf(Connection& db, const QString& sql) {
  const TQueryResult result = db.Query(sql);
  QStringList rows;
  for (const QVariantList& row : result.rows) {
    QStringList values;
    for (int c = 0; c < row.size(); ++c)
      values << result.columns[c].toLower() + "=" + normalized(result.columns[c], row[c]);  // names in either case
    rows << values.join('|');
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

class ReportStatementsParity : public testing::TMariaDbTest {
 protected:
  void compare(const std::function<QString(TSQLSyntax)>& statement, bool expectRows = true) {
    const QStringList inSQLite = rowsOf(sqlite, statement(ssSQLite));
    const QStringList inMariaDB = rowsOf(*connection, statement(ssMySQL));
    if (expectRows) {
      EXPECT_FALSE(inSQLite.isEmpty());
    }
    ASSERT_EQ(inSQLite.size(), inMariaDB.size());
    for (int i = 0; i < inSQLite.size(); ++i) {
      EXPECT_EQ(inSQLite[i].toStdString(), inMariaDB[i].toStdString()) << "row " << i;
    }
  }
  testing::TTempDir dir;
  Connection sqlite;
};

TEST_F(ReportStatementsParity, SearchesAndDetailGiveTheSameRowsInBothEngines) {
  sqlite.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(sqlite, true);
  testing::ImportFixtureDay(*connection, true);
  connection->Execute("INSERT INTO smtp (lg_Date,lg_Time,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,"
                      "lg_Size,lg_Error,lg_ClientSession,lg_MessageID) VALUES ('2007-01-31','10:00:00','o''brien',"
                      "'irish.ie','postmaster','',2047,'OK','N','Q1')");
  sqlite.Execute("INSERT INTO smtp (lg_Date,lg_Time,lg_FromAccount,lg_FromDomain,lg_ToAccount,lg_ToDomain,"
                 "lg_Size,lg_Error,lg_ClientSession,lg_MessageID) VALUES ('2007-01-31','10:00:00','o''brien',"
                 "'irish.ie','postmaster','',2047,'OK','N','Q1')");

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
