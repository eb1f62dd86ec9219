// Every statistics statement gives the same rows on SQLite and on MariaDB over the fixture day.
#include <gtest/gtest.h>

#include "reports/duration_query.h"
#include "reports/global_statistics_query.h"
#include "reports/key_statistics_query.h"
#include "reports/tuning_advice.h"
#include "tests/reports/engine_parity.h"
#include "tests/support/fixture_day.h"

namespace kvt {
namespace {

// One text per value whatever the engine's types: days as yyyy-mm-dd, numbers to two decimals
// (MySQL's divisions keep four or six decimals, SQLite's are exact).
QString normalized(const QVariant& v) {
  // NULL gets its own marker so it never matches an empty text or a zero from the other engine.
  if (v.isNull()) return "<NULL>";
  // A date typed as QDate by one driver and as plain text by the other both end up as yyyy-mm-dd.
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
  bool number = false;
  // Any value whose text parses as a number is compared to two decimals: MySQL's 12.3456 and
  // SQLite's 12.345678 both become 12.35.
  const double x = v.toString().toDouble(&number);
  if (number) return QString::number(x, 'f', 2);
  return v.toString();
}

class StatisticsStatementsParity : public testing::TEngineParityTest {
 protected:
  StatisticsStatementsParity() {
    // The column name argument is ignored, so every cell of every compared statement goes through
    // normalized.
    valueText = [](const QString&, const QVariant& v) { return normalized(v); };
  }
};

TEST_F(StatisticsStatementsParity, StatisticsGiveTheSameRowsInBothEngines) {
  // The SQLite side lives in a file of the test's own directory; connection is the other engine
  // the fixture holds.
  sqlite.Open(QString::fromStdString("Provider=SQLite;Data Source=" + dir.file("kvt.db")), ssSQLite);
  testing::ImportFixtureDay(sqlite, false);
  // Both engines get the same fixture day, so a difference in rows comes from the statements.
  testing::ImportFixtureDay(*connection, false);
  // Days of other years and around the turn of a year for the week and month slots.
  for (Connection* db : {&sqlite, connection.get()}) {
    // Each added row closes its day at 23:59:59 with code TARP, a server session ('N'), duration 7
    // and size 1000, from a.org to b.org.
    for (const char* day : {"2005-01-10", "2006-01-10", "2007-01-01", "2006-12-30", "2006-12-31"})
      db->Execute(QString("INSERT INTO smtp (lg_Date,lg_Time,lg_FromDomain,lg_ToDomain,lg_Size,lg_Error,"
                          "lg_ClientSession,lg_Duration) VALUES ('%1','23:59:59','a.org','b.org',1000,'TARP','N',7)")
                      .arg(day));
    // Both domains of the added rows are listed as local, so the onlyLocal variants find them in
    // either direction.
    for (const char* sql : {"CREATE TABLE domains(domainname VARCHAR(50) NOT NULL PRIMARY KEY )",
                            "INSERT INTO domains(domainname)VALUES('b.org')", "INSERT INTO domains(domainname)VALUES('a.org')"})
      db->Execute(sql);
  }

  // Each slot kind runs once unfiltered and once narrowed to client sessions of the fixture day
  // alone.
  for (TGroupBy g : {TGroupBy::Hour, TGroupBy::Day, TGroupBy::Week, TGroupBy::Month}) {
    SCOPED_TRACE(GroupByName(g).toStdString());
    compare([g](TSQLSyntax s) {
      TGlobalStatisticsQuery q(s);
      q.groupBy = g;
      return q.Statement();
    });
    compare([g](TSQLSyntax s) {
      TGlobalStatisticsQuery q(s);
      q.groupBy = g;
      q.base.fromChecked = q.base.toChecked = true;
      q.base.from = q.base.to = QDate(2007, 1, 31);
      q.base.sessionType = TBaseFilter::TSessionType::Client;
      return q.Statement();
    });
  }
  compare([](TSQLSyntax s) {
    TDurationQuery q(s);
    q.base.fromChecked = false;
    return q.Statement();
  });
  compare([](TSQLSyntax s) {
    TDurationQuery q(s);
    q.base.from = QDate(2007, 1, 31);
    q.base.ip = "1*";
    return q.Statement();
  });
  using TKey = TKeyStatisticsQuery::TKey;
  using TDir = TKeyStatisticsQuery::TDirection;
  for (TKey key : {TKey::Domain, TKey::User, TKey::IP}) {
    for (TDir dir : {TDir::Received, TDir::Sent}) {
      for (bool local : {false, true}) {
        // One number naming the key, direction and local flag of a failing comparison.
        SCOPED_TRACE(int(key) * 10 + int(dir) * 2 + int(local));
        // The local flag is exercised only with the domain key.
        if (local && key != TKey::Domain) continue;
        compare([&](TSQLSyntax s) {
          TKeyStatisticsQuery q(s, key);
          q.base.fromChecked = false;
          q.direction = dir;
          q.onlyLocal = local;
          // b.org is the added rows' recipient domain and a.org their sender, so each direction's
          // filter matches them.
          q.domain = dir == TDir::Received ? "b.org" : "a.org";
          q.codes = QStringList{"OK", "TARP", "UNK", "DNSBL"};
          return q.Statement();
        });
      }
    }
  }
  compare([](TSQLSyntax s) {
    TGlobalStatisticsQuery q = TuningQuery(s);
    q.base.fromChecked = false;
    return q.Statement();
  });
  // The domain list statements take no syntax, so both engines run one and the same text.
  compare([](TSQLSyntax) { return TKeyStatisticsQuery::SentDomainsStatement(); });
  compare([](TSQLSyntax) { return TKeyStatisticsQuery::ReceivedDomainsStatement(); });
}

}  // namespace
}  // namespace kvt
