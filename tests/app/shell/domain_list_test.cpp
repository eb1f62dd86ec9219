/*
 * Tests TDomainList, which gathers local domain names by one of several methods (none, the mail
 * server's API settings file, a list file, or a URL) and keeps them sorted. A fixture gives each
 * test a temporary folder and a fresh list. It also removes the orlixapi.cfg that a test may write
 * into the shared data folder. Tests set the source first (file name, URL or API file) and then
 * call SetMethod, because choosing a different method is what triggers a read. Count, Items,
 * Contains and Loaded then report what was read, and Count retries a load that failed.
 */
#include "app/shell/domain_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "core/log_file.h"
#include "db/connection.h"
#include "tests/app/one_request_server.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TOneRequestServer;
using testing::TTempDir;

// Path of the settings file the API method reads. It lies in the program's data folder, outside
// the temporary folder, so TearDown must delete it after each test.
QString orlixApiFile() { return QString::fromStdString(DataFolder()) + "orlixapi.cfg"; }

class DomainListTest : public ::testing::Test {
 protected:
  void TearDown() override { QFile::remove(orlixApiFile()); }

  // Writes the text into the temporary folder and returns the full path as a QString, ready for
  // SetFileName.
  QString writeFile(const std::string& name, const std::string& text) {
    return QString::fromStdString(dir.write(name, text));
  }

  TTempDir dir;
  TDomainList list;
};

TEST_F(DomainListTest, StartsUnloadedWithoutMethodAndLoadsNothing) {
  EXPECT_FALSE(list.Loaded());
  EXPECT_EQ(list.Method(), dgmNone);
  EXPECT_EQ(list.Count(), 0);
  // Count on an unloaded list with method none performs the load: nothing is read, yet the list
  // now counts as loaded.
  EXPECT_TRUE(list.Loaded());
}

TEST_F(DomainListTest, ApiAnswersAreSplitAtSemicolonsAndBlanksAndSorted) {
  struct Case {
    const char* answer;
    // Expected names after splitting. For example, "zeta.org; Alpha.net b.com" splits at the
    // semicolon and the blanks into three names, sorted as Alpha.net, b.com, zeta.org; an empty
    // answer gives no names.
    QStringList domains;
  } cases[] = {
      {"a.com;b.com;", {"a.com", "b.com"}},
      {"zeta.org; Alpha.net b.com", {"Alpha.net", "b.com", "zeta.org"}},
      {"", {}},
  };
  list.SetMethod(dgmAPI);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    QFile file(orlixApiFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line is a comment line that the reader must pass over; the DomainList value runs
    // to the CRLF.
    file.write(QByteArray("; mail server settings\r\nDomainList=") + c.answer + "\r\n");
    file.close();
    // Going through none first makes the next SetMethod(dgmAPI) a change of method, so each case's
    // rewritten file is read afresh.
    list.SetMethod(dgmNone);
    list.SetMethod(dgmAPI);  // a new method reloads
    EXPECT_EQ(list.Items(), c.domains);
  }
}

TEST_F(DomainListTest, AMissingMailServerLeavesTheListUnloadedAndIsRetriedLater) {
  list.SetMethod(dgmAPI);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Loaded());

  QFile file(orlixApiFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("DomainList=a.com;\r\n");
  file.close();
  // The failed load left the list unloaded, so this Count loads again and now finds the file
  // written above.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Loaded());
}

TEST_F(DomainListTest, FileEntriesAreLinesSortedWithoutRegardToCaseAndStayAfterSwitchingToNone) {
  list.SetFileName(writeFile("domains.txt", "c.com\r\nB.com\r\na.com\r\n"));
  list.SetMethod(dgmFile);
  // Sorting ignores case, so "B.com" lands between a.com and c.com, and Contains matches "b.COM"
  // as well.
  EXPECT_EQ(list.Items(), (QStringList{"a.com", "B.com", "c.com"}));
  EXPECT_TRUE(list.Contains("b.COM"));

  // Switching to none marks the list unloaded but keeps the three entries already read.
  list.SetMethod(dgmNone);
  EXPECT_FALSE(list.Loaded());
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(DomainListTest, AMissingFileLeavesTheListUnloaded) {
  // dir.file only builds a path; nothing is written there.
  list.SetFileName(QString::fromStdString(dir.file("missing.txt")));
  list.SetMethod(dgmFile);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Loaded());
}

TEST_F(DomainListTest, UrlAnswerLosesItsPreLines) {
  // The server answers its single request with this reply; the body wraps the names in "<pre>" and
  // "</PRE>" lines of differing case, which the list drops.
  TOneRequestServer server("\r\n\r\n", QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                  "Connection: close\r\n\r\n"
                                                  "<pre>\r\nb.com\r\na.com\r\n</PRE>\r\n"));
  ASSERT_TRUE(server.listening());
  list.SetURL(QString("http://127.0.0.1:%1/domains").arg(server.port()));
  list.SetMethod(dgmURL);
  EXPECT_EQ(list.Items(), (QStringList{"a.com", "b.com"}));
  // The list must ask with a plain GET of the URL's path.
  EXPECT_TRUE(server.request.startsWith("GET /domains HTTP/1.1\r\n")) << server.request.toStdString();
}

TEST_F(DomainListTest, AListFileIsAnsiTextWithAnyLineEnd) {
  // The file mixes a lone CR, a lone LF and a CRLF line end, and byte 0xE9 is read as Latin-1. The
  // expected é name sorts after c.com.
  list.SetFileName(writeFile("domains.txt", "c.com\rcaf\xe9.example\nb.com\r\n"));
  list.SetMethod(dgmFile);
  EXPECT_EQ(list.Items(), (QStringList{"b.com", "c.com", QString::fromUtf8("caf\xc3\xa9.example")}));
}

TEST_F(DomainListTest, AUrlThatCannotBeReadGivesAnEmptyLoadedList) {
  TOneRequestServer notFound("\r\n\r\n", QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n"
                                                    "Connection: close\r\n\r\nnot.found"));
  // A 404 reply and a port with nothing listening both end in an empty list that counts as loaded,
  // unlike the missing file above, which stays unloaded.
  for (const QString& url : {QString("http://127.0.0.1:%1/").arg(notFound.port()),
                             QString("http://127.0.0.1:%1/").arg(testing::ClosedLoopbackPort())}) {
    SCOPED_TRACE(url.toStdString());
    // Going through none first makes each SetMethod(dgmURL) a change of method, so the new URL is
    // fetched.
    list.SetMethod(dgmNone);
    list.SetURL(url);
    list.SetMethod(dgmURL);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Loaded());
  }
}

TEST(DomainPage, OnlyTheFirstPreLinesAreRemovedAndOtherLinesStayAsTheyAre) {
  // Only the first opening line and the first closing line (here "</pre>", in a different case)
  // are dropped; the later "<pre>" and "</PRE>" stay as domain lines, and the final newline adds
  // no empty entry.
  EXPECT_EQ(DomainLinesFromPage("<PRE>\na.com\n<pre>\n</pre>\n</PRE>\n"),
            (QStringList{"a.com", "<pre>", "</PRE>"}));
  // The leading blank means " <PRE>" is not taken as a pre line, so it stays.
  EXPECT_EQ(DomainLinesFromPage(" <PRE>\r\na.com"), (QStringList{" <PRE>", "a.com"}));
  // An answer is ANSI text like the list file: Latin-1, a lone CR ends a line.
  EXPECT_EQ(DomainLinesFromPage("<PRE>\rcaf\xe9.example\ra.com\r</PRE>\r"),
            (QStringList{QString::fromUtf8("caf\xc3\xa9.example"), "a.com"}));
}

TEST_F(DomainListTest, TheDomainsTableStatementsWriteEveryEntryOnceAQuoteIncluded) {
  Connection cnn;
  cnn.Open("Provider=SQLite;Data Source=" + QString::fromStdString(dir.file("kvt.db")), ssSQLite);
  // Drops the table if it exists (the first call finds none and Execute throws), then runs the
  // list's statements in order.
  const auto rebuild = [&] {
    try {
      cnn.Execute("DROP TABLE domains");
    } catch (const std::exception&) {
      // no table yet
    }
    for (const QString& sql : list.DomainsTableStatements(ssSQLite)) cnn.Execute(sql);
  };
  list.SetFileName(writeFile("domains.txt", "o'reilly.example\nb.example\n"));
  list.SetMethod(dgmFile);
  rebuild();
  list.SetFileName(writeFile("domains.txt", "o'reilly.example\na.example\n"));
  // Switching to none and back makes the rewritten file be read.
  list.SetMethod(dgmNone);
  list.SetMethod(dgmFile);
  rebuild();  // recreated, so the old entries are gone

  const TQueryResult result = cnn.Query("SELECT domainname FROM domains ORDER BY domainname");
  QStringList stored;
  for (const QVariantList& row : result.rows) stored.append(row.value(0).toString());
  // b.example from the first build is gone, and o'reilly.example is stored once with its
  // apostrophe intact.
  EXPECT_EQ(stored, (QStringList{"a.example", "o'reilly.example"}));
}

}  // namespace
}  // namespace kvt
