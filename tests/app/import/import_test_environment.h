#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

#include "app/import/configuration_depot.h"
#include "app/import/import_window.h"
#include "app/shell/data_module.h"
#include "core/log_types.h"
#include "db/table_statements.h"
#include "tests/support/fixture_day.h"
#include "tests/support/temp_dir.h"

namespace kvt::testing {

// Lets the window's event loop run until the counts and imported days it asked for have
// arrived.
inline void WaitForRefresh(const Tfrm_Import& window) {
  QElapsedTimer waited;
  waited.start();
  while (window.RefreshPending() && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(window.RefreshPending()) << "the refresh did not arrive";
}

// What the import window tests stand on: a data module on a fresh SQLite file with the four log
// tables, a log folder holding the fixture day (31 January 2007), and "config.cfg" naming that
// folder for the server "main". The user's settings and the data folder's "config.cfg" are
// cleared first.
class TImportEnvironment {
 public:
  static constexpr const char* kServer = "main";

  TImportEnvironment() {
    OpenUserSettings()->clear();
    QFile::remove(TConfigurationDepot::DefaultFileName());
    std::filesystem::create_directories(logFolder());
    copyFixtureDay(EncodeDate(2007, 1, 31));
    dataModule.SetConnectionString(connectionString());
    CreateLogTables(dataModule.cnn);
  }
  ~TImportEnvironment() {
    dataModule.cnn.Close();
    QFile::remove(TConfigurationDepot::DefaultFileName());
  }

  QString connectionString() const {
    return QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(temp.file("kvt.db"));
  }
  std::string logFolder() const { return temp.file("logs") + "/"; }

  // The fixture's four logs as the logs of another day: names and timestamps moved to it.
  void copyFixtureDay(TDay day) const {
    const TYearMonthDay date = DecodeDate(day);
    const QDate qdate(date.year, date.month, date.day);
    const std::string stamp = QLocale(QLocale::English).toString(qdate, "ddd, dd MMM yyyy").toStdString();
    const std::string compact = FormatDay(day, "");
    const char* const sources[kLogTypeCount] = {"s20070131.log", "p20070131.log", "antispam/20070131.log",
                                                "antivirus/20070131.log"};
    const std::string targets[kLogTypeCount] = {"s" + compact + ".log", "p" + compact + ".log",
                                                "antispam/" + compact + ".log",
                                                "antivirus/" + compact + ".log"};
    for (int type = 0; type < kLogTypeCount; ++type) {
      std::string text = ReadFileBytes(FixtureDayFolder() + sources[type]);
      for (std::size_t at = 0; (at = text.find("Wed, 31 Jan 2007", at)) != std::string::npos;
           at += stamp.size())
        text.replace(at, 16, stamp);
      temp.write("logs/" + targets[type], text);
    }
  }

  // "config.cfg" with the one server kServer reading logFolder().
  void writeConfiguration(bool details = false) const {
    TConfigurationDepot depot;
    depot.Item(0).Name = kServer;
    depot.Item(0).BaseLogDir = QString::fromStdString(logFolder());
    depot.Item(0).ImportLogDetails = details;
    depot.Write(TConfigurationDepot::DefaultFileName());
  }

  long long count(const QString& table, const QString& where = {}) {
    const QString sql =
        QStringLiteral("SELECT Count(*) FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where);
    return dataModule.cnn.Query(sql).rows.at(0).value(0).toLongLong();
  }

  TTempDir temp;
  TDM dataModule;
};

}  // namespace kvt::testing
