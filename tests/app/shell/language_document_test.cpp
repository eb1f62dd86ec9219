/*
 * Tests TLanguageDocument, the reader of the XML language file: the nesting limit that parse
 * enforces, freeing of a very deep tree, and the wording of the error that load returns for a file
 * it cannot use.
 */
#include "reports/language_document.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

// Builds the given number of nested <a> elements; for example, Nested(2) is <a><a></a></a>.
QByteArray Nested(int levels) { return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels); }

TEST(LanguageDocumentTest, NestingIsReadUpToItsLimitAndRefusedBeyond) {
  constexpr int limit = TLanguageDocument::kMaxDepth;
  TLanguageDocument document;
  // parse returns an empty string on success and an error message otherwise.
  EXPECT_EQ(document.parse(Nested(limit)), "");
  // One level past kMaxDepth makes parse fail, with a message naming the limit.
  const QString error = document.parse(Nested(limit + 1));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Elements are nested deeper than %1 levels.").arg(limit))) << error.toStdString();
  EXPECT_FALSE(document.isEmpty()) << "what was read before stays";
}

// The tree of a file read before the limit existed, or built by hand, is freed without
// recursion: a million levels would overflow the stack otherwise.
TEST(LanguageDocumentTest, ADeepTreeIsFreedWithoutRecursion) {
  auto root = std::make_unique<TLanguageElement>();
  TLanguageElement* deepest = root.get();
  // Each level is the only child of the level above, giving a chain a million deep that reset must
  // free without crashing.
  for (int level = 0; level < 1000000; ++level) {
    deepest->children.emplace_back();
    deepest = &deepest->children.back();
    deepest->name = QStringLiteral("a");
  }
  root.reset();
  // Reaching this line is the whole check.
  SUCCEED();
}

TEST(LanguageDocumentTest, AFileThatCannotBeUsedIsNamedWithWhatToDo) {
  testing::TTempDir dir;
  const struct {
    const char* name;
    QByteArray content;
    const char* reason;
  } cases[] = {
      {"nested", Nested(TLanguageDocument::kMaxDepth + 10), "Elements are nested deeper than"},
      {"not UTF-8", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lang \xff\xfe/>"), "Encountered incorrectly encoded content."},
      {"cut short", QByteArray("<lang><FORMS>"), "Premature end of document. (line 1, column 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = QString::fromStdString(dir.write("config.lng", c.content.toStdString()));
    const QString error = TLanguageDocument().load(file);
    // Each error puts the reason between the file's name and the advice to correct and reload; the
    // reason for a truncated file carries its line and column.
    EXPECT_TRUE(error.startsWith("The language file \"" + file + "\" cannot be used: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    EXPECT_TRUE(error.endsWith("Correct the file or delete it, then press Ctrl+F9 to read it again.")) << error.toStdString();
  }
}

}  // namespace
}  // namespace kvt
