/*
 * Tests of reading and writing account groups. LoadGroups fills a TGroupList from a file of
 * [GROUP] sections with NAME= and ITEM= keys, and SaveGroups writes a list back as UTF-8 with CRLF
 * line ends. Loading first clears whatever the list held, skips comment lines and keys before the
 * first group, and reads UTF-8 or Latin-1 with CRLF, LF or lone CR line ends. A missing or blank
 * file gives an empty list, while content with no group throws TError. GroupItemsText and
 * RemoveBlankLines are checked on their own.
 */
#include "reports/account_groups.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TTempDir;

TEST(AccountGroups, LoadReadsKeysInAnyCaseTrimmedAndSkipsCommentsAndLinesBeforeTheFirstGroup) {
  TTempDir temp;
  // NAME=orphan and ITEM=lost come before any group and are dropped; " name = Sales" matches in
  // any case once trimmed; ";ITEM=comment" is a comment; "ITEM=" keeps an empty item; the later
  // NAME wins, giving "Sales 2"; the second header and its LF-only line ends also work.
  const std::string file = temp.write("groups.dat",
                                      "NAME=orphan\r\nITEM=lost\r\n"
                                      "[group]\r\n name = Sales\r\nitem=  x  \r\n;ITEM=comment\r\n"
                                      "ITEM=\r\nNAME=Sales 2\r\nCOLOR=red\r\n\r\n"
                                      "[GROUP]\nITEM=a@b.com\n");
  TGroupList list;
  // A leftover group that loading must discard, since the list is emptied first.
  list.push_back(std::make_shared<TGroup>());  // emptied first
  LoadGroups(QString::fromStdString(file), list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name, "Sales 2");
  EXPECT_EQ(list[0]->Items, (QStringList{"x", ""}));
  // The second group has no NAME line, so its name stays empty.
  EXPECT_EQ(list[1]->Name, "");
  EXPECT_EQ(list[1]->Items, (QStringList{"a@b.com"}));
}

TEST(AccountGroups, SaveWritesGroupsInOrderAndLoadReadsThemBack) {
  TTempDir temp;
  const QString file = QString::fromStdString(temp.file("groups.dat"));
  TGroupList list{std::make_shared<TGroup>(TGroup{"Sales", {"joe@a.com", "b.org"}}),
                  std::make_shared<TGroup>(TGroup{"Empty", {}})};
  SaveGroups(file, list);
  // One [GROUP] per group in list order, then NAME, then one ITEM per item, each line ending in
  // CRLF; a group with no items writes only its header and name, with no blank line between
  // groups.
  EXPECT_EQ(testing::ReadFileBytes(file.toStdString()),
            "[GROUP]\r\nNAME=Sales\r\nITEM=joe@a.com\r\nITEM=b.org\r\n[GROUP]\r\nNAME=Empty\r\n");
  TGroupList read;
  LoadGroups(file, read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->Items, list[0]->Items);
  EXPECT_EQ(read[1]->Name, "Empty");
}

TEST(AccountGroups, MissingFileGivesAnEmptyListAndAnUnwritableOneAnError) {
  TTempDir temp;
  TGroupList list{std::make_shared<TGroup>()};
  // A missing file is not an error: the list is cleared and nothing is thrown.
  LoadGroups(QString::fromStdString(temp.file("none.dat")), list);
  EXPECT_TRUE(list.empty());
  // Only some std::exception is required when the target folder does not exist.
  EXPECT_THROW(SaveGroups(QString::fromStdString(temp.file("no/such/folder/groups.dat")), list), std::exception);
}

TEST(AccountGroups, WritesUTF8AndReadsUTF8OrLatin1) {
  TTempDir temp;
  const QString file = QString::fromStdString(temp.file("groups.dat"));
  const QString name = QString::fromUtf8("Dzia\xc5\x82 \xe2\x82\xac");
  const QString item = QString::fromUtf8("\xc5\xbc\xc3\xb3\xc5\x82w@caf\xc3\xa9.pl");
  // The expected bytes begin with "[GROUP]", so nothing is written before the first header.
  SaveGroups(file, {std::make_shared<TGroup>(TGroup{name, {item}})});
  EXPECT_EQ(testing::ReadFileBytes(file.toStdString()),
            ("[GROUP]\r\nNAME=" + name + "\r\nITEM=" + item + "\r\n").toUtf8().toStdString());
  TGroupList read;
  LoadGroups(file, read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->Name, name);
  EXPECT_EQ(read[0]->Items, QStringList{item});

  // The same file is rewritten with bytes that are not valid UTF-8 and with lone CR line ends;
  // loading must fall back to Latin-1, split on CR, and replace the earlier single group rather
  // than add to it.
  temp.write("groups.dat", "[GROUP]\rNAME=caf\xe9\rITEM=\xe9t\xe9\r");
  LoadGroups(file, read);
  ASSERT_EQ(read.size(), 1u) << "an earlier version's file, with lone CR line ends";
  EXPECT_EQ(read[0]->Name, QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(read[0]->Items, QStringList{QString::fromUtf8("\xc3\xa9t\xc3\xa9")});
}

TEST(AccountGroups, AFileWithContentButNoGroupIsAnError) {
  TTempDir temp;
  TGroupList list{std::make_shared<TGroup>()};
  // Content that yields no group throws TError, and the list is still cleared.
  EXPECT_THROW(LoadGroups(QString::fromStdString(temp.write("groups.dat", "\xff\xfe[\0G\0R\0")), list),
               TError);
  EXPECT_TRUE(list.empty());
  // Blank and comment lines alone count as no content: an empty list and no throw.
  LoadGroups(QString::fromStdString(temp.write("empty.dat", "\r\n; none yet\r\n")), list);
  EXPECT_TRUE(list.empty());
}

TEST(AccountGroups, ItemsTextQuotesWhatNeedsIt) {
  // Items are joined with commas; an item with a comma, a double quote or a space, and an empty
  // item, is put in double quotes with inner quotes doubled, so say "hi" becomes "say ""hi""". No
  // items give an empty text.
  EXPECT_EQ(GroupItemsText({"a@b.com", "c.org"}), "a@b.com,c.org");
  EXPECT_EQ(GroupItemsText({"a,b", "say \"hi\"", "x y"}), "\"a,b\",\"say \"\"hi\"\"\",\"x y\"");
  EXPECT_EQ(GroupItemsText({""}), "\"\"");
  EXPECT_EQ(GroupItemsText({}), "");
}

TEST(AccountGroups, RemoveBlankLines) {
  QStringList lines{"  ", "a", "", " b ", "\t"};
  // Whitespace-only lines such as "  " and "\t" go as well as empty ones, while " b " keeps its
  // spaces and the order stays.
  RemoveBlankLines(lines);
  EXPECT_EQ(lines, (QStringList{"a", " b "}));
}

}  // namespace
}  // namespace kvt
