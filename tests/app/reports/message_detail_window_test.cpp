/*
 * Tests the message detail window. The window loads every log row that shares a message ID in the
 * background and shows one tab page for each kind of row it finds. Each test waits for Loaded()
 * before it looks at the pages, the field lists or the clipboard text. The last test checks on its
 * own how DetailEntry turns a column and a value into a key and a text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "app/reports/message_detail_entries.h"
#include "app/reports/message_detail_window.h"
#include "tests/app/reports/report_test_environment.h"

namespace kvt {
namespace {

using testing::TReportEnvironment;

class MessageDetailTest : public ::testing::Test {
 protected:
  // Picks from the fixture a message ID that has a server-session row ('N') and no client-session
  // row ('Y'), so the message starts with one page only.
  QString serverOnlyID() {
    return env.dataModule.cnn
        .Query("SELECT lg_MessageID FROM smtp s WHERE lg_ClientSession='N' AND lg_MessageID<>'' AND NOT EXISTS "
               "(SELECT 1 FROM smtp c WHERE c.lg_MessageID=s.lg_MessageID AND c.lg_ClientSession='Y') LIMIT 1")
        .rows.at(0)
        .at(0)
        .toString();
  }
  QStringList visibleCaptions(Tfrm_MessageDetail& window) {
    QStringList captions;
    for (QWidget* page : window.visiblePages()) captions << window.pc->tabText(window.pc->indexOf(page));
    return captions;
  }
  // Returns the value cell of the row whose first cell is key; "<missing>" marks a key that the
  // list does not hold.
  static QString value(QTableWidget* list, const QString& key) {
    for (int r = 0; r < list->rowCount(); ++r)
      if (list->item(r, 0)->text() == key) return list->item(r, 1)->text();
    return "<missing>";
  }

  TReportEnvironment env;
};

TEST_F(MessageDetailTest, AReceivedAndRelayedMessageShowsTheServerPageAndTheLatestClientPage) {
  const QString id = serverOnlyID();
  // Adds three client-session rows for the message, at 10, 12 and 11 o'clock, with scan codes N,
  // PORT and PROT. The page must show the 12:00 row, whose PORT reads as Port, and not the row
  // inserted last.
  for (const char* row : {"'10:00:00','N'", "'12:00:00','PORT'", "'11:00:00','PROT'"})
    env.dataModule.cnn.Execute(QString("INSERT INTO smtp (lg_Date,lg_Time,lg_Scan,lg_ClientSession,lg_MessageID,lg_Size,"
                                       "lg_ATRN_res,lg_AUTH,lg_TLS,lg_Relay,lg_Incomplete,lg_DomainSenderMustExist,"
                                       "lg_Tarpitting,lg_AccessNotAllowed,lg_UserUnknown) VALUES ('2007-01-31',%1,'Y','%2',"
                                       "5,'N','S','F','N','N','N','N','N','Y')")
                                   .arg(row, id));
  Tfrm_MessageDetail window;
  window.Load(id);
  ASSERT_TRUE(testing::WaitFor([&] { return window.Loaded(); }));
  EXPECT_EQ(window.windowTitle(), "Detail for message: " + id);
  EXPECT_EQ(visibleCaptions(window).mid(0, 2), (QStringList{"SMTP Server Session", "SMTP Client Session"}));
  EXPECT_EQ(value(window.lstSMTPCS, "TIME"), "12:00:00");
  EXPECT_EQ(value(window.lstSMTPCS, "SCAN"), "Port");
  EXPECT_EQ(value(window.lstSMTPCS, "AUTH"), "Succeeded");
  EXPECT_EQ(value(window.lstSMTPCS, "TLS"), "Failed");
  EXPECT_EQ(value(window.lstSMTPCS, "CLIENTSESSION"), "Yes");
  EXPECT_EQ(value(window.lstSMTPCS, "USERUNKNOWN"), "Yes");
  EXPECT_EQ(value(window.lstSMTPSS, "CLIENTSESSION"), "No");
  EXPECT_EQ(value(window.lstSMTPSS, "LOG"), "<missing>");  // the log goes to the memo
  EXPECT_FALSE(window.memSMTPSS->toPlainText().isEmpty());
}

TEST_F(MessageDetailTest, AnUnknownIDShowsNoPage) {
  Tfrm_MessageDetail window;
  // An ID holding a quote finds no rows, leaves every page hidden and gives empty clipboard text.
  window.Load("no'such");
  ASSERT_TRUE(testing::WaitFor([&] { return window.Loaded(); }));
  EXPECT_TRUE(window.visiblePages().isEmpty());
  EXPECT_EQ(window.ClipboardText(), "");
}

TEST_F(MessageDetailTest, TheCopyOfAServerOnlyMessageStartsWithItsPageAndHeading) {
  const QString id = serverOnlyID();
  Tfrm_MessageDetail window;
  window.Load(id);
  ASSERT_TRUE(testing::WaitFor([&] { return window.Loaded(); }));
  window.btCopyToClipboardClick();
  const QString text = QApplication::clipboard()->text();
  // Lines end in CRLF. A page's copy starts with its caption, a dashed rule and a Field=Value
  // heading, and dates appear as day/month/year.
  EXPECT_TRUE(text.startsWith("SMTP Server Session\r\n------------------------------\r\nField=Value\r\nDATE=31/01/2007\r\n"))
      << text.left(200).toStdString();
  EXPECT_TRUE(text.contains("\r\nLog details\r\n------------------------------\r\n"));
  EXPECT_FALSE(text.contains("SMTP Client Session"));
}

TEST_F(MessageDetailTest, VirusRowsWithoutNameShowNone) {
  // Two antivirus rows for V1, the first with an empty virus name. No log row has this ID, so the
  // antivirus page is the only one shown.
  env.dataModule.cnn.Execute("INSERT INTO antivirus (av_MessageID,av_VirusName,av_FileName,av_LogRows) VALUES "
                             "('V1','','a.exe',0),('V1','W32/X','b.zip',0)");
  Tfrm_MessageDetail window;
  window.Load("V1");
  ASSERT_TRUE(testing::WaitFor([&] { return window.Loaded(); }));
  EXPECT_EQ(window.visiblePages(), QList<QWidget*>{window.tsAV});
  ASSERT_EQ(window.grdAV->rowCount(), 2);
  EXPECT_EQ(window.grdAV->item(0, 0)->text(), "(none)");
  EXPECT_EQ(window.grdAV->item(1, 0)->text(), "W32/X");
  EXPECT_EQ(window.grdAV->item(0, 1)->text(), "a.exe");
  // The copy goes from the antivirus caption's rule straight to an empty line and the log heading.
  EXPECT_TRUE(window.ClipboardText().startsWith("Anti virus\r\n------------------------------\r\n\r\nLog details"));
}

TEST(MessageDetailEntry, KeysAndValuesFollowTheEntryRule) {
  struct TCase {
    const char* column;
    QVariant value;
    const char* key;
    const char* text;
  } cases[] = {
      {"lg_Helo", "mx.example.com", "HELO", "mx.example.com"},
      {"lg_Time", "07:08:09", "TIME", "07:08:09"},
      {"lg_Relay", " s ", "RELAY", "Succeeded"},
      {"lg_ATRN_res", "N", "ATRN_RES", "(none)"},
      {"lg_Scan", "PROT", "SCAN", "Protocol"},
      {"lg_Tarpitting", "N", "TARPITTING", "No"},
      {"as_RSBW", "Y", "RSBW", "Yes"},
      {"as_Score", 4.5, "SCORE", "4.5"},
      {"lg_Error", "UNK", "ERROR", "UNK"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.column);
    // The column loses its prefix up to the first underscore and is upper-cased, so lg_ATRN_res
    // gives ATRN_RES. Spaces and lower case in a coded value are accepted (" s " gives Succeeded).
    // A code's text depends on the column: N gives (none) for ATRN_res and No for Tarpitting. An
    // uncoded value such as UNK passes unchanged.
    const TDetailEntry entry = DetailEntry(c.column, c.value);
    EXPECT_EQ(entry.key, c.key);
    EXPECT_EQ(entry.value, c.text);
  }
  try {
    // lg_Incomplete is decoded as Y/N and Q is neither, so DetailEntry throws; FAIL() runs only if
    // it returns.
    DetailEntry("lg_Incomplete", "Q");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "YNToString: invalid value");
  }
}

}  // namespace
}  // namespace kvt
