/*
 * Tests for the query list. They read and write its file of "[QUERY]" sections with key=value
 * lines, and check the startup load that sets a damaged file aside. They also check stepping,
 * finding and copying items in memory. Each test fills a fresh TSQLHistory through AddQuery,
 * LoadFromLines or LoadFromFile, then checks Count, Item and Current. File tests work in a
 * temporary directory. SavedQueries is a shared list, so the test that uses it clears it both
 * before and after.
 */
#include "app/console/sql_history.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/kvt_error.h"
#include "tests/support/temp_dir.h"

using kvt::testing::TTempDir;

namespace kvt {
namespace {

// Splits on CRLF only, so a text ending in "\r\n" gives one last empty string.
QStringList Lines(const char* text) { return QString::fromLatin1(text).split(QStringLiteral("\r\n")); }

// ASSERT_TRUE in a void helper returns only from this helper, not from the calling test; on
// failure nothing is written.
void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// One parsing case: entry i of names, syntaxes and sql together describe the i-th item read.
struct TListCase {
  const char* what;
  const char* file;
  QStringList names;       // per item
  // As the cases show: 0 when SQLSyntax is missing (MySQL), 1 MSAccess, 2 MSSQLServer, 3 SQLite;
  // the word matches in any case.
  QList<int> syntaxes;     // per item
  QList<QStringList> sql;  // per item
};

TEST(SQLHistoryFile, ReadsTheCasesOfTheFormat) {
  const TListCase cases[] = {
      {"lines before the first section are ignored", "Name=x\r\nSQL=select 0\r\n[QUERY]\r\nName=a\r\nSQLSyntax=MSAccess\r\nSQL=select 1\r\n",
       {"a"}, {1}, {{"select 1"}}},
      {"missing SQLSyntax is MySQL, missing Name empty", "[QUERY]\r\nSQL=select 1\r\n", {""}, {0}, {{"select 1"}}},
      {"lower-case section and spaced key", "[query]\r\n  sql  =select 2\r\n", {""}, {0}, {{"select 2"}}},
      {"indentation and '=' in the value survive", "[QUERY]\r\nSQL=select *\r\nSQL=  where a=1\r\nSQL=\r\n", {""}, {0},
       {{"select *", "  where a=1", ""}}},
      {"comments, empty keys, SQLite and any case", "; comment\r\n[QUERY]\r\n;SQLx=1\r\n=nothing\r\nName= n \r\nSQLSyntax=sqlite\r\n"
       "[QUERY]\r\nSQLSyntax=mssqlserver\r\n",
       {"n", ""}, {3, 2}, {{}, {}}},
      {"LF line ends", "[QUERY]\nName=b\nSQL=x\n", {"b"}, {0}, {{"x"}}},
  };
  for (const TListCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSQLHistory list;
    // Splitting on an optional CR lets the same cases cover both CRLF and LF files.
    list.LoadFromLines(QString::fromLatin1(c.file).split(QRegularExpression(QStringLiteral("\r?\n"))));
    // A line break at the end adds one empty line, which is skipped like any empty key.
    ASSERT_EQ(list.Count(), c.names.size());
    // Loading never selects an item, so Current stays -1 whatever the count.
    EXPECT_EQ(list.Current, -1);
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Item(i).Name, c.names[i]);
      EXPECT_EQ(list.Item(i).SQLSyntax, c.syntaxes[i]);
      EXPECT_EQ(list.Item(i).Lines, c.sql[i]);
    }
  }
}

// Each error is a TError whose what() holds the offending line exactly as read, leading spaces
// included.
TEST(SQLHistoryFile, RejectsUnknownKeysAndSyntaxWords) {
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"[QUERY]\r\nSQL=select 1\r\n  Sql2 = x\r\n", "Unsupported configuration:   Sql2 = x"},
      {"[QUERY]\r\nSQLSyntax=Oracle\r\n", "strToSQLSyntax:SQLSyntax value is non a valid value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TSQLHistory list;
    try {
      list.LoadFromLines(Lines(c.file));
      // Reached only when LoadFromLines returned normally.
      FAIL() << "no error";
    } catch (const TError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

// 55 queries go in, but a save keeps only the last 50. The file therefore starts at q5 (55 - 50 =
// 5), whose syntax 5 % 4 = 1 is MSAccess. Sections are separated by an empty line and use CRLF.
TEST(SQLHistoryFile, WritesTheLastFiftyAndReadsThemBack) {
  TTempDir temp;
  const QString name = QString::fromStdString(temp.file("history.dat"));
  TSQLHistory list;
  for (int i = 0; i < 55; ++i) {
    TSQLHistoryItem& item = list.AddQuery({QStringLiteral("select %1").arg(i), QStringLiteral("   from smtp")});
    item.Name = QStringLiteral("q%1").arg(i);
    // Cycles the four syntaxes so the file holds every SQLSyntax word.
    item.SQLSyntax = static_cast<TSQLSyntax>(i % 4);
  }
  list.SaveToFile(name);
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("[QUERY]\r\nName=q5\r\nSQLSyntax=MSAccess\r\nSQL=select 5\r\nSQL=   from smtp\r\n\r\n[QUERY]\r\n"));

  TSQLHistory read;
  read.LoadFromFile(name);
  ASSERT_EQ(read.Count(), 50);
  EXPECT_EQ(read.Current, -1);
  EXPECT_EQ(read.Item(0).Name, "q5");
  // Item 49 is q54, and 54 % 4 = 2 gives MSSQLServer; item 2 is q7, and 7 % 4 = 3 gives SQLite.
  EXPECT_EQ(read.Item(49).Lines, (QStringList{"select 54", "   from smtp"}));
  EXPECT_EQ(read.Item(49).SQLSyntax, ssMSSQLServer);
  EXPECT_EQ(read.Item(2).SQLSyntax, ssSQLite);
}

TEST(SQLHistoryFile, MissingFileIsNoErrorAndUnwritableFileIsReported) {
  TTempDir temp;
  TSQLHistory list;
  list.AddQuery({"x"});
  // A missing file is not an error and leaves the item already in the list.
  list.LoadFromFile(QString::fromStdString(temp.file("none.dat")));
  EXPECT_EQ(list.Count(), 1);
  // The folder does not exist, so the save throws, and the list is unchanged afterwards.
  EXPECT_THROW(list.SaveToFile(QString::fromStdString(temp.file("no/such/folder.dat"))), TError);
  EXPECT_EQ(list.Count(), 1);
}

// LoadQueryListAtStartup reports by returning text instead of throwing. On a parse error it
// empties the list and renames the file with ".bad" appended, and the message holds both the
// parser's words and the new name.
TEST(SQLHistoryStartup, MalformedFileIsSetAsideAndTheListStartsEmpty) {
  TTempDir temp;
  const QString name = QString::fromStdString(temp.file("saved.dat"));
  WriteFile(name, "[QUERY]\r\nName=a\r\nSQL=select 1\r\nWhat=2\r\n");
  TSQLHistory list;
  list.AddQuery({"old"});
  const QString error = LoadQueryListAtStartup(list, name);
  EXPECT_TRUE(error.contains("Unsupported configuration: What=2")) << error.toStdString();
  EXPECT_TRUE(error.contains("saved.dat.bad"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(QFile::exists(name));
  EXPECT_TRUE(QFile::exists(name + ".bad"));

  // A section with a Name but no SQL still counts as an item; a good file gives an empty message.
  WriteFile(name, "[QUERY]\r\nName=b\r\n");
  EXPECT_EQ(LoadQueryListAtStartup(list, name), QString());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0).Name, "b");
}

// What the user typed comes back after a restart, in any script; files of earlier versions,
// one byte per character, stay readable.
TEST(SQLHistoryFile, WritesUTF8AndReadsUTF8OrLatin1) {
  TTempDir temp;
  const QString name = QString::fromStdString(temp.file("saved.dat"));
  // Non-ASCII text, to check that it survives a save and load.
  const QString text = QString::fromUtf8(
      "select * from smtp where lg_ToDomain = '\xc5\xbc\xc3\xb3\xc5\x82w\xe2\x82\xac\xc3\xa9.pl'");
  TSQLHistory list;
  list.AddQuery({text}).Name = QString::fromUtf8("\xc5\xbc\xc3\xb3\xc5\x82w");
  list.SaveToFile(name);
  // The saved bytes hold the UTF-8 form of the SQL line.
  EXPECT_TRUE(QByteArray::fromStdString(testing::ReadFileBytes(name.toStdString()))
                  .contains(("SQL=" + text).toUtf8()));
  TSQLHistory read;
  read.LoadFromFile(name);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Item(0).Name, list.Item(0).Name);
  EXPECT_EQ(read.Item(0).Lines, QStringList{text});

  // The file starts with a UTF-8 byte order mark; if it were kept, the first line would not match
  // "[QUERY]".
  WriteFile(name, "\xef\xbb\xbf[QUERY]\r\nName=caf\xc3\xa9\r\n");
  read.Clear();
  read.LoadFromFile(name);
  ASSERT_EQ(read.Count(), 1) << "a byte order mark is no part of the first key";
  EXPECT_EQ(read.Item(0).Name, QString::fromUtf8("caf\xc3\xa9"));

  // These bytes are not valid UTF-8, so each byte reads as one character; the result equals the
  // UTF-8 text checked against.
  WriteFile(name, "[QUERY]\r\nName=caf\xe9\r\nSQL=select '\xe9t\xe9'\r\n");
  read.Clear();
  read.LoadFromFile(name);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Item(0).Name, QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(read.Item(0).Lines, QStringList{QString::fromUtf8("select '\xc3\xa9t\xc3\xa9'")});
}

// A file that is not empty and yet gives no query is no query list: it is set aside with the
// message of a malformed one, never overwritten by the next save.
TEST(SQLHistoryStartup, AFileWithContentButNoQueryIsSetAside) {
  // Written below as a UTF-16 byte order mark followed by the raw 16-bit units, so the file has
  // content but no readable section.
  const QString utf16 = QStringLiteral("[QUERY]\r\nName=a\r\nSQL=select 1\r\n");
  const struct {
    const char* what;
    QByteArray bytes;
    // True when the file has content yet gives no query, and so must be renamed; false cases are
    // empty or hold only blanks and comments.
    bool damaged;
  } cases[] = {
      {"UTF-16",
       QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2),
       true},
      {"random bytes", QByteArray("\x13\x88z\xc1=\x02\x7f\xfe\x01\r\n\x90\x91 x", 15), true},
      {"other text", "hello\r\n", true},
      {"empty", "", false},
      {"blank lines and comments", "\r\n  \r\n; nothing yet\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir temp;
    const QString name = QString::fromStdString(temp.file("history.dat"));
    WriteFile(name, c.bytes);
    TSQLHistory list;
    const QString error = LoadQueryListAtStartup(list, name);
    EXPECT_EQ(list.Count(), 0);
    // A file with nothing in it yet is no damage: there is no message and it stays in place.
    if (!c.damaged) {
      EXPECT_EQ(error, QString());
      EXPECT_TRUE(QFile::exists(name));
      continue;
    }
    // The message names the file, then gives the cause, then the ".bad" name the file now has.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error reading \"%1\": ").arg(name))) << error.toStdString();
    EXPECT_TRUE(
        error.endsWith(QStringLiteral("The list starts empty; the file was kept as \"%1.bad\".").arg(name)))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(name));
    // The renamed file keeps the original bytes unchanged.
    EXPECT_EQ(testing::ReadFileBytes(name.toStdString() + ".bad"), c.bytes.toStdString());
  }
}

// The history keeps its last fifty; the saved queries are the user's own and all stay.
TEST(SQLHistoryFile, SavedQueriesAreNeverDropped) {
  TTempDir temp;
  const QString name = QString::fromStdString(temp.file("saved.dat"));
  // SavedQueries is one shared list, so it is cleared before it is filled and again after it is
  // saved.
  SavedQueries().Clear();
  for (int i = 0; i < 55; ++i) SavedQueries().AddQuery({"select 1"}).Name = QStringLiteral("Q%1").arg(i + 1);
  SavedQueries().SaveToFile(name);
  SavedQueries().Clear();
  TSQLHistory read;
  read.LoadFromFile(name);
  // All 55 come back, so the cap of 50 applies to the history only.
  ASSERT_EQ(read.Count(), 55);
  EXPECT_EQ(read.Item(0).Name, "Q1");
}

TEST(SQLHistoryList, FindsCopiesAndMoves) {
  TSQLHistory list;
  EXPECT_FALSE(list.CanMoveNext());
  EXPECT_FALSE(list.CanMovePrevious());
  // With no items, each move throws instead of returning an item.
  EXPECT_THROW(list.MoveNext(), TError);
  EXPECT_THROW(list.MovePrevious(), TError);

  list.AddQuery({"a"}).Name = "Daily";
  TSQLHistoryItem& second = list.AddQuery({"b"});
  second.Name = "Daily";
  second.SQLSyntax = ssSQLite;
  list.AddQuery({"c"});
  // AddQuery makes the new item current.
  EXPECT_EQ(list.Current, 2);
  // FindQuery compares names ignoring case and needs the same syntax; the two "Daily" items differ
  // only by syntax.
  EXPECT_EQ(list.FindQuery("DAILY", ssSQLite), &second);
  // Item 0 never had its syntax set, so a new item's syntax is MySQL.
  EXPECT_EQ(list.FindQuery("daily", ssMySQL), &list.Item(0));
  EXPECT_EQ(list.FindQuery("daily", ssMSAccess), nullptr);

  EXPECT_FALSE(list.CanMoveNext());
  EXPECT_TRUE(list.CanMovePrevious());
  EXPECT_EQ(list.MovePrevious().Lines, QStringList{"b"});
  EXPECT_EQ(list.MovePrevious().Lines, QStringList{"a"});
  EXPECT_FALSE(list.CanMovePrevious());
  // At the oldest item, MovePrevious does not throw; it returns item 0 again.
  EXPECT_EQ(list.MovePrevious().Lines, QStringList{"a"});
  list.Current = -1;  // after an edit: Next leads to the oldest
  EXPECT_TRUE(list.CanMoveNext());
  EXPECT_FALSE(list.CanMovePrevious());
  EXPECT_EQ(list.MoveNext().Lines, QStringList{"a"});

  TSQLHistory copy;
  copy.AddQuery({"gone"});
  // CopyFrom replaces the target's items, so "gone" is dropped.
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Item(1).Name, "Daily");
  EXPECT_EQ(copy.Item(1).SQLSyntax, ssSQLite);
  copy.Item(1).Name = "changed";
  // The copy's items are separate; a change to one leaves the source as it was.
  EXPECT_EQ(list.Item(1).Name, "Daily");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear also resets Current to -1.
  EXPECT_EQ(list.Current, -1);
}

}  // namespace
}  // namespace kvt
