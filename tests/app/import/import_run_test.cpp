// Imports and deletions driven through the import window, on a real SQLite file.
#include <gtest/gtest.h>
#include <zip.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include "app/import/import_errors_dialog.h"
#include "app/import/import_window.h"
#include "app/import/year_planner.h"
#include "core/row_errors.h"
#include "db/connection.h"
#include "tests/app/import/import_test_environment.h"
#include "tests/app/modal_script.h"

namespace kvt {
namespace {

using testing::TImportEnvironment;
using testing::TModalScript;
using testing::WaitForRefresh;

// Both arrays are indexed by log type number, so their order must follow the log type constants,
// such as ltSMTP, that results are read with.
const char* const kTables[kLogTypeCount] = {"smtp", "pop3", "antispam", "antivirus"};
// The date column of each table, compared below with an ISO date string.
const char* const kDateColumns[kLogTypeCount] = {"lg_Date", "pop_Date", "as_Date", "av_Date"};

// Closes the import errors dialog the calendar import shows for the fixture's broken lines.
TModalScript::TStep CloseImportErrors() {
  // Fails the test when the modal is not the import errors dialog, naming the modal that appeared,
  // and then rejects it like a plain Reject step.
  return [](QWidget* modal) {
    EXPECT_NE(qobject_cast<Tfrm_ImportErrors*>(modal), nullptr) << modal->objectName().toStdString();
    TModalScript::Reject()(modal);
  };
}

// Each test gets a new environment, and the window is built only after "config.cfg" is written.
// SetUp sets the planner to 2007 and waits for the refresh, so counts and imported days are loaded
// before the test acts.
class ImportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment.writeConfiguration();
    window = std::make_unique<Tfrm_Import>();
    window->findChild<TYearPlanner*>("plnr")->setYear(2007);
    WaitForRefresh(*window);
  }

  // The rows of each table on a day.
  std::array<long long, kLogTypeCount> dayRows(int year, int month, int day) {
    std::array<long long, kLogTypeCount> rows{};
    // Qt::ISODate yields e.g. "2007-01-31", which is what the date columns are compared with; for
    // SMTP the filter becomes lg_Date='2007-01-31'.
    const QString date = QDate(year, month, day).toString(Qt::ISODate);
    for (int t = 0; t < kLogTypeCount; ++t)
      rows[t] = environment.count(kTables[t], QStringLiteral("%1='%2'").arg(kDateColumns[t], date));
    return rows;
  }

  // The rows of each table on a day that carry server.
  std::array<long long, kLogTypeCount> serverDayRows(const QString& server, int year, int month, int day) {
    std::array<long long, kLogTypeCount> rows{};
    const QString date = QDate(year, month, day).toString(Qt::ISODate);
    // Server column of each table, in the same order as kTables.
    const char* const serverColumns[kLogTypeCount] = {"lg_Server", "pop_Server", "as_Server", "av_Server"};
    for (int t = 0; t < kLogTypeCount; ++t)
      rows[t] = environment.count(
          kTables[t],
          QStringLiteral("%1='%2' AND %3='%4'").arg(kDateColumns[t], date, serverColumns[t], server));
    return rows;
  }

  // A new window on "config.cfg" with the given servers, all reading the fixture's log folder.
  void reopenWith(const QStringList& servers) {
    // The old window goes first; the replacement is built only after the file is rewritten, so it
    // sees the new servers.
    window.reset();
    // Written by hand: an older file may hold names longer than the server column.
    QString text;
    // One [Configuration] section per server, with CRLF line ends and a blank line between
    // sections.
    for (const QString& server : servers)
      text += "[Configuration]\r\nName=" + server +
              "\r\nBaseLogDir=" + QString::fromStdString(environment.logFolder()) + "\r\n\r\n";
    QFile file(TConfigurationDepot::DefaultFileName());
    // An ASSERT in a void helper returns only from the helper, so the calling test carries on with
    // the old configuration.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    window = std::make_unique<Tfrm_Import>();
    window->findChild<TYearPlanner*>("plnr")->setYear(2007);
    WaitForRefresh(*window);
  }

  void selectServer(const QString& server) {
    auto* box = window->findChild<QComboBox*>("cmbServer");
    box->setCurrentIndex(box->findText(server));
    ASSERT_EQ(box->currentText(), server);
    WaitForRefresh(*window);
  }

  // The fixture day imported the way the command-line importer does, into a database of its own.
  static std::array<long long, kLogTypeCount> referenceRows() {
    // A temporary folder and connection of its own keep the reference import out of the
    // environment's database.
    testing::TTempDir temp;
    Connection connection;
    connection.Open(
        QStringLiteral("Provider=SQLite;Data Source=") + QString::fromStdString(temp.file("ref.db")),
        ssSQLite);
    testing::ImportFixtureDay(connection, false);
    std::array<long long, kLogTypeCount> rows{};
    for (int t = 0; t < kLogTypeCount; ++t)
      rows[t] =
          connection.Query(QStringLiteral("SELECT Count(*) FROM ") + kTables[t]).rows[0][0].toLongLong();
    // Closed before the TTempDir is destroyed at return.
    connection.Close();
    return rows;
  }

  void importDayFromCalendar(const QDate& day, int logType = -1) {
    // The only expected modal is the import errors dialog; afterwards script.unexpected must be 0,
    // and the shown texts are printed when it is not.
    TModalScript script{CloseImportErrors()};
    window->plnrPopup(day);
    // logType -1 imports every log type of the day; a type constant limits the import to that
    // type.
    window->popImportClick(logType);
    WaitForRefresh(*window);
    EXPECT_EQ(script.unexpected, 0) << script.texts.join("; ").toStdString();
  }

  TImportEnvironment environment;
  std::unique_ptr<Tfrm_Import> window;
};

TEST_F(ImportRunTest, ImportingADayTwiceFromTheCalendarLeavesOneCopy) {
  const auto reference = referenceRows();
  importDayFromCalendar(QDate(2007, 1, 31));
  // RowErrors shows the fixture's undecodable lines were met, so the errors dialog was genuinely
  // expected.
  EXPECT_GT(RowErrors.Count(), 0u) << "the fixture has lines that do not decode";
  EXPECT_EQ(dayRows(2007, 1, 31), reference);
  EXPECT_GT(reference[ltSMTP], 0);
  for (int t = 0; t < kLogTypeCount; ++t)
    EXPECT_TRUE(window->ImportedDays()[t].Contains(EncodeDate(2007, 1, 31))) << kTables[t];

  // A second import of the same day must replace the day, not add to it, and every row keeps the
  // server "main".
  importDayFromCalendar(QDate(2007, 1, 31));
  EXPECT_EQ(dayRows(2007, 1, 31), reference);
  EXPECT_EQ(environment.count("smtp", "lg_Server<>'main'"), 0);
}

TEST_F(ImportRunTest, ReimportingOneTypeLeavesTheOtherTypesAndDaysAlone) {
  // February holds the same logs with moved timestamps, so its counts equal January's.
  environment.copyFixtureDay(EncodeDate(2007, 2, 1));
  importDayFromCalendar(QDate(2007, 1, 31));
  importDayFromCalendar(QDate(2007, 2, 1));
  const auto january = dayRows(2007, 1, 31);
  const auto february = dayRows(2007, 2, 1);
  EXPECT_EQ(january, february);

  // The missing POP3 log does not matter: only SMTP is reimported, and the other types of January
  // and all of February stay unchanged.
  std::filesystem::remove(environment.logFolder() + "p20070131.log");
  importDayFromCalendar(QDate(2007, 1, 31), ltSMTP);
  EXPECT_EQ(dayRows(2007, 1, 31), january);
  EXPECT_EQ(dayRows(2007, 2, 1), february);
}

TEST_F(ImportRunTest, AnArchivedDayIsImportedFromItsLogz) {
  const auto reference = referenceRows();
  const std::string plain = environment.logFolder() + "s20070131.log";
  {
    int error = 0;
    // The archive is the log's name plus "z", holding the log under its plain name.
    zip_t* zip = zip_open((plain + "z").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    ASSERT_GE(zip_file_add(zip, "s20070131.log", zip_source_file(zip, plain.c_str(), 0, 0), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
  }
  // Only the archive is left, so the rows must come from it.
  std::filesystem::remove(plain);
  importDayFromCalendar(QDate(2007, 1, 31));  // "All" counts the archived SMTP log
  EXPECT_EQ(dayRows(2007, 1, 31), reference);
}

TEST_F(ImportRunTest, SpanFilesOfADayAreAllImported) {
  const std::string folder = environment.logFolder();
  std::filesystem::rename(folder + "s20070131.log", folder + "s20070131-00.log");
  std::filesystem::copy_file(folder + "s20070131-00.log", folder + "s20070131-01.log");
  // The click toggles the option on; it starts off because the environment clears the user's
  // settings.
  window->findChild<QCheckBox*>("chkUseSpanLogFilenames")->click();
  importDayFromCalendar(QDate(2007, 1, 31), ltSMTP);
  // The two span files "-00" and "-01" are the same log, so the day holds twice the reference SMTP
  // rows.
  EXPECT_EQ(dayRows(2007, 1, 31)[ltSMTP], 2 * referenceRows()[ltSMTP]);
}

TEST_F(ImportRunTest, TheSameFileImportedTwiceByHandDoublesUnlessTheTableIsEmptiedFirst) {
  const QString file = QString::fromStdString(environment.logFolder() + "p20070131.log");
  window->findChild<QRadioButton*>("rbPOP3")->setChecked(true);
  // One Accept for the success message of each of the three imports.
  TModalScript script{TModalScript::Accept(), TModalScript::Accept(), TModalScript::Accept()};
  window->ImportFiles({file});
  const long long once = environment.count("pop3");
  ASSERT_GT(once, 0);
  // Without emptying, a manual import of the same file adds its rows again.
  window->ImportFiles({file});
  EXPECT_EQ(environment.count("pop3"), 2 * once);

  window->findChild<QCheckBox*>("chkEmptyTableBeforeImport")->setChecked(true);
  // With the box checked, the table is emptied before the import, so the count drops back to one
  // copy.
  window->ImportFiles({file});
  EXPECT_EQ(environment.count("pop3"), once);
  EXPECT_EQ(script.texts, QStringList(3, "Log files imported successfully."));
  EXPECT_EQ(script.captions, QStringList(3, "Log files import"));
  // Only POP3 was chosen, so the SMTP table stays empty.
  EXPECT_EQ(environment.count("smtp"), 0);
}

TEST_F(ImportRunTest, AManualImportOfAFileWithoutADayAsksForItAndCancellingAborts) {
  const std::string undated = environment.logFolder() + "today.log";
  std::filesystem::copy_file(environment.logFolder() + "s20070131.log", undated);
  // The day dialog is rejected first; the cancel message that follows is accepted.
  TModalScript script{TModalScript::Reject(), TModalScript::Accept()};
  window->ImportFiles({QString::fromStdString(undated)});
  EXPECT_EQ(script.unexpected, 0);
  EXPECT_EQ(script.texts, QStringList{"Import process cancelled by user."});
  EXPECT_EQ(environment.count("smtp"), 0);
}

TEST_F(ImportRunTest, ChosenLogsOfAZipArchiveAreImported) {
  const std::string archive = environment.temp.file("logs.zip");
  {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    const std::string smtp = environment.logFolder() + "s20070131.log";
    ASSERT_GE(zip_file_add(zip, "s20070131.log", zip_source_file(zip, smtp.c_str(), 0, 0), 0), 0);
    static const char kNote[] = "not a log";
    // sizeof kNote - 1 leaves out the terminating NUL.
    ASSERT_GE(zip_file_add(zip, "readme.txt", zip_source_buffer(zip, kNote, sizeof kNote - 1, 0), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
  }
  QStringList offered;
  // The archive's name carries no day: the day dialog comes first, then the archive dialog.
  TModalScript script{TModalScript::Accept(),
                      [&offered](QWidget* modal) {
                        // The wildcard "*" matches every item, collecting all the files the
                        // archive dialog offers.
                        for (QListWidgetItem* item :
                             modal->findChild<QListWidget*>("lstFiles")->findItems("*", Qt::MatchWildcard))
                          offered << item->text();
                        TModalScript::Accept()(modal);
                      },
                      TModalScript::Accept()};
  window->ImportFiles({QString::fromStdString(archive)});
  EXPECT_EQ(script.unexpected, 0) << script.texts.join("; ").toStdString();
  // Only the log is offered; readme.txt is left out.
  EXPECT_EQ(offered, QStringList{"s20070131.log"});
  EXPECT_EQ(environment.count("smtp"), referenceRows()[ltSMTP]);
}

TEST_F(ImportRunTest, DeleteDayRemovesThatDayOfEveryTableAfterAYes) {
  environment.copyFixtureDay(EncodeDate(2007, 2, 1));
  importDayFromCalendar(QDate(2007, 1, 31));
  importDayFromCalendar(QDate(2007, 2, 1));
  const auto february = dayRows(2007, 2, 1);

  window->plnrPopup(QDate(2007, 1, 31));
  {
    // Answering No must leave January untouched, so its counts still equal February's.
    TModalScript script{TModalScript::Press(QMessageBox::No)};
    window->popDeleteDayClick();
    ASSERT_EQ(script.texts.size(), 1);
    EXPECT_TRUE(script.texts[0].startsWith("Do you want delete logs of the day \""));
    // The question shows the day in the locale's short date format.
    EXPECT_TRUE(script.texts[0].contains(QLocale().toString(QDate(2007, 1, 31), QLocale::ShortFormat)));
  }
  EXPECT_EQ(dayRows(2007, 1, 31), february);

  TModalScript script{TModalScript::Press(QMessageBox::Yes)};
  window->popDeleteDayClick();
  WaitForRefresh(*window);
  // Every table's January rows are gone, February is kept, and the planner's imported days follow.
  EXPECT_EQ(dayRows(2007, 1, 31), (std::array<long long, kLogTypeCount>{}));
  EXPECT_EQ(dayRows(2007, 2, 1), february);
  EXPECT_FALSE(window->ImportedDays()[ltSMTP].Contains(EncodeDate(2007, 1, 31)));
  EXPECT_TRUE(window->ImportedDays()[ltSMTP].Contains(EncodeDate(2007, 2, 1)));
}

TEST_F(ImportRunTest, DeleteAllRemovesTheYearOnShow) {
  environment.copyFixtureDay(EncodeDate(2008, 1, 1));
  environment.copyFixtureDay(EncodeDate(2006, 12, 31));
  importDayFromCalendar(QDate(2007, 1, 31));
  importDayFromCalendar(QDate(2008, 1, 1));
  importDayFromCalendar(QDate(2006, 12, 31));
  const auto kept = dayRows(2008, 1, 1);

  // Clicked on a day of 2008, but the planner shows 2007.
  window->plnrPopup(QDate(2008, 1, 1));
  TModalScript script{TModalScript::Press(QMessageBox::Yes)};
  window->popDeleteAllClick();
  EXPECT_EQ(script.texts, QStringList{"Do you want to delete log of the whole year ?"});
  EXPECT_EQ(dayRows(2007, 1, 31), (std::array<long long, kLogTypeCount>{}));
  EXPECT_EQ(dayRows(2008, 1, 1), kept);
  // Both neighbouring years come from the same fixture copy, so both still equal the 2008 counts.
  EXPECT_EQ(dayRows(2006, 12, 31), kept);
}

TEST_F(ImportRunTest, AStoredServerNameLongerThanTheColumnShowsAndMatchesItsStoredForm) {
  const auto reference = referenceRows();
  reopenWith({"default"});
  // The server column stores four characters, so "default" is shown as its stored form "defa".
  EXPECT_EQ(window->findChild<QComboBox*>("cmbServer")->currentText(), "defa");
  importDayFromCalendar(QDate(2007, 1, 31));
  EXPECT_EQ(serverDayRows("defa", 2007, 1, 31), reference);
  for (int t = 0; t < kLogTypeCount; ++t)
    EXPECT_TRUE(window->ImportedDays()[t].Contains(EncodeDate(2007, 1, 31))) << kTables[t];

  importDayFromCalendar(QDate(2007, 1, 31));
  // The reimport must match "defa" as stored, or the day would hold two copies.
  EXPECT_EQ(dayRows(2007, 1, 31), reference) << "the re-import deleted the day of \"defa\" first";
}

TEST_F(ImportRunTest, ReimportingAndDeletingTheDayOfOneServerKeepTheOtherServersRows) {
  const auto reference = referenceRows();
  const TDay day = EncodeDate(2007, 1, 31);
  reopenWith({"main", "mx2"});
  importDayFromCalendar(QDate(2007, 1, 31));
  selectServer("mx2");
  // Imported days follow the server on show, so "mx2" starts with January unmarked.
  EXPECT_FALSE(window->ImportedDays()[ltSMTP].Contains(day)) << "the planner shows the server on show";
  importDayFromCalendar(QDate(2007, 1, 31));
  EXPECT_EQ(serverDayRows("main", 2007, 1, 31), reference);
  EXPECT_EQ(serverDayRows("mx2", 2007, 1, 31), reference);

  // A POP3-only reimport for "mx2" must leave both servers at the reference counts.
  importDayFromCalendar(QDate(2007, 1, 31), ltPOP3);
  EXPECT_EQ(serverDayRows("main", 2007, 1, 31), reference);
  EXPECT_EQ(serverDayRows("mx2", 2007, 1, 31), reference);

  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    window->plnrPopup(QDate(2007, 1, 31));
    // The day is deleted for "mx2", the server still on show; "main" keeps its rows.
    window->popDeleteDayClick();
  }
  WaitForRefresh(*window);
  EXPECT_EQ(serverDayRows("mx2", 2007, 1, 31), (std::array<long long, kLogTypeCount>{}));
  EXPECT_EQ(serverDayRows("main", 2007, 1, 31), reference);
  EXPECT_FALSE(window->ImportedDays()[ltSMTP].Contains(day));

  importDayFromCalendar(QDate(2007, 1, 31));
  selectServer("main");
  EXPECT_TRUE(window->ImportedDays()[ltSMTP].Contains(day));
  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    // Delete all on "main" clears that server's year, and "mx2" keeps its rows.
    window->popDeleteAllClick();
  }
  EXPECT_EQ(serverDayRows("main", 2007, 1, 31), (std::array<long long, kLogTypeCount>{}));
  EXPECT_EQ(serverDayRows("mx2", 2007, 1, 31), reference);
}

TEST_F(ImportRunTest, CreateTablesAsksOnlyWhenTablesExist) {
  importDayFromCalendar(QDate(2007, 1, 31));
  {
    TModalScript script{TModalScript::Press(QMessageBox::No)};
    // With data present the user is warned first; No keeps the rows.
    window->btCreateTablesClick();
    EXPECT_EQ(script.texts, QStringList{"Tables already exist.\nAll data will be lost.\nContinue ?"});
  }
  EXPECT_GT(environment.count("smtp"), 0);
  {
    TModalScript script{TModalScript::Press(QMessageBox::Yes), TModalScript::Accept()};
    window->btCreateTablesClick();
    // The success message is the second text, after the Yes to the warning.
    EXPECT_EQ(script.texts.value(1), "Tables successfully created.");
  }
  EXPECT_EQ(environment.count("smtp"), 0);

  // With all four tables dropped, there is nothing to lose, so no question is asked and only the
  // success message appears.
  for (const char* table : kTables) environment.dataModule.cnn.Execute(QStringLiteral("DROP TABLE ") + table);
  TModalScript script{TModalScript::Accept()};
  window->btCreateTablesClick();
  EXPECT_EQ(script.texts, QStringList{"Tables successfully created."});
  EXPECT_EQ(environment.count("antivirus"), 0);
}

TEST_F(ImportRunTest, EmptyTablesEmptiesAllFourAfterAYes) {
  importDayFromCalendar(QDate(2007, 1, 31));
  // Yes to the question, then Accept for the completion message; afterwards all four tables must
  // be empty.
  TModalScript script{TModalScript::Press(QMessageBox::Yes), TModalScript::Accept()};
  window->btEmptyTablesClick();
  EXPECT_EQ(script.texts,
            (QStringList{"Are you sure you want to empty all tables ?", "Deletion succesfully completed."}));
  for (const char* table : kTables) EXPECT_EQ(environment.count(table), 0) << table;
}

}  // namespace
}  // namespace kvt
