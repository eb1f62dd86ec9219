/*
 * Checks the SMTP log lexer through a live QScintilla editor, so styles are read as the editor
 * would draw them. StyleOfWord forces the whole text to be coloured and then reads the style at
 * the first byte of the nth match. One test edits an earlier line and shows that the styles of
 * later lines depend on state carried from line to line. The other test checks default attributes
 * by index, a description and default fonts, and compares index 6 with the import configuration
 * lexer.
 */
#include "app/viewer/syn_smtp_log_syn.h"
#include "app/wizard/syn_kvtimpcfg_log_syn.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

namespace kvt {
namespace {

// The style of the first character of a word in the editor.
int StyleOfWord(QsciScintilla& editor, const QString& text, int occurrence = 0) {
  // SCI_COLOURISE from 0 to -1 styles the whole document at once, so SCI_GETSTYLEAT does not read
  // styles left over from before an edit.
  editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  const QByteArray bytes = editor.text().toUtf8();
  qsizetype at = -1;
  // Each pass searches from one byte after the previous hit, so occurrence 1 returns the second
  // match; offsets are into the UTF-8 bytes, as Scintilla positions are.
  for (int i = 0; i <= occurrence; ++i) at = bytes.indexOf(text.toUtf8(), at + 1);
  return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
}

TEST(SynSMTPLogSynTest, TheLineStateFollowsEditsAcrossLines) {
  QsciScintilla editor;
  TSynSMTPLogSyn lexer;
  editor.setLexer(&lexer);
  editor.setText("x MAIL\r\nFROM a\r\nFROM b\r\n");
  EXPECT_EQ(StyleOfWord(editor, "FROM", 0), TSynScannerLexer::stKey);
  EXPECT_EQ(StyleOfWord(editor, "FROM", 1), TSynScannerLexer::stKey);

  // Without MAIL the FROMs of the following lines are plain words again.
  editor.setSelection(0, 2, 0, 6);
  editor.replaceSelectedText("mile");
  EXPECT_EQ(StyleOfWord(editor, "FROM", 0), TSynScannerLexer::stIdentifier);
  EXPECT_EQ(StyleOfWord(editor, "FROM", 1), TSynScannerLexer::stIdentifier);
  // The lexer is declared after the editor and so is destroyed first; detaching it here keeps the
  // editor from holding a pointer to a destroyed lexer.
  editor.setLexer(nullptr);
}

TEST(SynSMTPLogSynTest, DefaultAttributesByIndex) {
  TSynSMTPLogSyn lexer;
  EXPECT_EQ(lexer.DefaultAttribute(0), TSynScannerLexer::stComment);
  EXPECT_EQ(lexer.DefaultAttribute(2), TSynScannerLexer::stKey);
  EXPECT_EQ(lexer.DefaultAttribute(5), TSynScannerLexer::stSymbol);
  // This lexer has no attribute at index 6 (-1), while the import configuration lexer maps the
  // same index to stNumber.
  EXPECT_EQ(lexer.DefaultAttribute(6), -1);
  EXPECT_EQ(TSynKVTIMPCFGLogSyn().DefaultAttribute(6), TSynScannerLexer::stNumber);
  EXPECT_EQ(lexer.description(TSynScannerLexer::stKey), "Reserved word");
  EXPECT_TRUE(lexer.defaultFont(TSynScannerLexer::stComment).italic());
  EXPECT_TRUE(lexer.defaultFont(TSynScannerLexer::stKey).bold());
}

}  // namespace
}  // namespace kvt
