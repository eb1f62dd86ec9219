/*
 * Drives the log viewer window through its public slots and the QScintilla editor it wraps: error
 * lists, gutter marks, find and replace, go to line, column selection, saving, cut overlong lines,
 * and the read-only view used above FullEditorLimit. The fixture opens windows through ShowLogFile
 * and tracks them with QPointer. It deletes the ones still alive and restores the limit that some
 * tests lower. Modal dialogs are answered by TModalScript, and message boxes are captured by
 * TDialogMessageRecorder. The last tests reach the viewer through the registered window factory
 * inside an MDI area.
 */
#include "app/viewer/view_log_window.h"

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "app/shell/window_factory.h"
#include "app/viewer/find_replace_dialog.h"
#include "app/viewer/large_log_view.h"
#include "app/viewer/long_lines.h"
#include "app/wizard/syn_scanner_lexer.h"
#include "tests/app/dialog_message_recorder.h"
#include "tests/app/modal_script.h"
#include "tests/support/temp_dir.h"

namespace kvt {
namespace {

using testing::TDialogMessageRecorder;
using testing::TModalScript;

// "line 1" ... "line <count>", CR LF ends.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Thousands separators as a user of an English locale sees them.
class TEnglishLocale {
 public:
  // saved_ is default-constructed before this body runs, so it holds the previous default locale,
  // which the destructor puts back.
  TEnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
  ~TEnglishLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

void TypeKey(QWidget* target, Qt::Key key, const QString& text) {
  // Only a press is sent, with no release, and sendEvent delivers it synchronously to the target.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

class ViewLogWindowTest : public ::testing::Test {
 protected:
  ~ViewLogWindowTest() override {
    // Restores the limit so that a test which lowered it cannot push later tests into the large
    // view.
    Tfrm_ViewLog::FullEditorLimit = Tfrm_ViewLog::kFullEditorLimit;
    // A QPointer turns null once its window has been destroyed elsewhere, so only windows still
    // alive are deleted here.
    for (QPointer<Tfrm_ViewLog>& window : windows)
      if (window) {
        // A large read-only view has no editor, so the pointer is checked before it is used.
        if (window->editor()) window->editor()->setModified(false);
        delete window.data();
      }
  }

  Tfrm_ViewLog* open(const std::string& path, const std::vector<TRowError>& errors = {}) {
    // ShowLogFile throws for a missing file; the window is then never appended to windows.
    Tfrm_ViewLog* window = Tfrm_ViewLog::ShowLogFile(nullptr, QString::fromStdString(path), errors);
    windows.emplace_back(window);
    return window;
  }

  // The style the editor gives the first character of a line (from 1).
  static int StyleAtLine(Tfrm_ViewLog& window, int line) {
    QsciScintilla* editor = window.editor();
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // The line is 1-based here and 0-based for Scintilla; the style read is the one of the line's
    // first character.
    const long position = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    return int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
  }
  static bool HasMarker(Tfrm_ViewLog& window, int line, int marker) {
    // markersAtLine returns a mask with bit n set for marker n; these tests use marker 0 for
    // marked lines and marker 1 for error lines.
    return (window.editor()->markersAtLine(line - 1) & (1 << marker)) != 0;
  }

  testing::TTempDir dir;
  std::vector<QPointer<Tfrm_ViewLog>> windows;
};

TEST_F(ViewLogWindowTest, ErrorLinesAreRedListedAndTheCaretStartsOnTheFirst) {
  const std::string path = dir.write("s20260101.log", NumberedLines(12));
  // Only errors whose file name equals path are kept: the entry for other.log is dropped, and so
  // is the name that differs only in letter case.
  const std::vector<TRowError> errors = {
      {ltSMTP, 10, "Invalid date", path},
      {ltSMTP, 5, "Elsewhere", dir.file("other.log")},
      {ltSMTP, 3, "Unknown line", path},
      {ltSMTP, 4, "Other case", dir.file("S20260101.log")},
  };
  Tfrm_ViewLog& window = *open(path, errors);
  EXPECT_EQ(window.windowTitle(), QString("Log file - [%1]").arg(QString::fromStdString(path)));
  EXPECT_FALSE(window.IsReadOnlyView());
  EXPECT_EQ(window.CaretLine(), 3);
  // ErrorLines comes back sorted, while the list widget keeps the order the errors were given in.
  EXPECT_EQ(window.ErrorLines().Values(), (std::vector<std::int64_t>{3, 10}));
  ASSERT_TRUE(window.errorList()->isVisible());
  ASSERT_EQ(window.errorList()->count(), 2);
  EXPECT_EQ(window.errorList()->item(0)->text(), "Line 10: Invalid date") << "in the order of the list";
  EXPECT_EQ(window.errorList()->item(1)->text(), "Line 3: Unknown line");
  for (int line : {3, 10}) {
    SCOPED_TRACE(line);
    // An error line's style lies in the band from kErrorStyleOffset up to kMarkedStyleOffset,
    // which is kept apart from both the plain and the marked styles.
    EXPECT_GE(StyleAtLine(window, line), TSynScannerLexer::kErrorStyleOffset);
    EXPECT_LT(StyleAtLine(window, line), TSynScannerLexer::kMarkedStyleOffset);
    EXPECT_TRUE(HasMarker(window, line, 1));
  }
  for (int line : {4, 5}) EXPECT_LT(StyleAtLine(window, line), TSynScannerLexer::kErrorStyleOffset) << line;
  // Only error and marked lines are coloured: the rest of the editor stays white.
  EXPECT_EQ(window.editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT),
            window.editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, TSynScannerLexer::stIdentifier));
  // EOL fill on the error style carries the line's background past its last character.
  EXPECT_TRUE(window.editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETEOLFILLED, TSynScannerLexer::kErrorStyleOffset));
  EXPECT_FALSE(window.Modified());

  // Glyphs stay on the line numbers when typing moves the text.
  window.editor()->insertAt("new line\r\n", 0, 0);
  EXPECT_TRUE(HasMarker(window, 3, 1));
  EXPECT_FALSE(HasMarker(window, 4, 1));
  EXPECT_GE(StyleAtLine(window, 3), TSynScannerLexer::kErrorStyleOffset);
  window.editor()->setModified(false);

  // A double click on an item goes to its line.
  window.errorList()->setCurrentRow(0);
  window.lstErrorsDblClick();
  EXPECT_EQ(window.CaretLine(), 10);
}

TEST_F(ViewLogWindowTest, WithoutErrorsNoListAndLineOne) {
  Tfrm_ViewLog& window = *open(dir.write("p.log", NumberedLines(5)));
  EXPECT_FALSE(window.errorList()->isVisible());
  EXPECT_EQ(window.CaretLine(), 1);
}

TEST_F(ViewLogWindowTest, AMissingFileFailsAndLeavesNoWindow) {
  const int before = int(QApplication::topLevelWidgets().size());
  // The same count of top-level widgets after the throw shows that the failed open leaves no
  // window behind.
  EXPECT_THROW(open(dir.file("missing.log")), std::exception);
  EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
}

TEST_F(ViewLogWindowTest, GutterMarksAndCopyHighlighted) {
  const std::string path = dir.write("s.log", NumberedLines(10));
  Tfrm_ViewLog& window = *open(path, {{ltSMTP, 3, "bad", path}});
  // The clicks come in any order; MarkedLines returns the lines sorted, here 2, 5, 7.
  for (int line : {7, 2, 5}) window.memGutterClick(line);
  EXPECT_EQ(window.MarkedLines().Values(), (std::vector<std::int64_t>{2, 5, 7}));
  EXPECT_GE(StyleAtLine(window, 2), TSynScannerLexer::kMarkedStyleOffset);
  EXPECT_TRUE(HasMarker(window, 2, 0));
  // Copy highlighted joins the marked lines in line order, each one keeping its CR LF.
  window.popCopyHighlightedClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "line 2\r\nline 5\r\nline 7\r\n");

  // Twice on the same line: unmarked again.
  window.memGutterClick(5);
  window.memGutterClick(5);
  window.memGutterClick(5);
  EXPECT_EQ(window.MarkedLines().Values(), (std::vector<std::int64_t>{2, 7}));
  EXPECT_LT(StyleAtLine(window, 5), TSynScannerLexer::kErrorStyleOffset);
  EXPECT_FALSE(HasMarker(window, 5, 0));

  // Marked and in error: red with the error glyph; unmarking changes nothing visible.
  window.memGutterClick(3);
  EXPECT_LT(StyleAtLine(window, 3), TSynScannerLexer::kMarkedStyleOffset);
  EXPECT_GE(StyleAtLine(window, 3), TSynScannerLexer::kErrorStyleOffset);
  EXPECT_TRUE(HasMarker(window, 3, 1));
  EXPECT_FALSE(HasMarker(window, 3, 0));
  window.memGutterClick(3);
  EXPECT_GE(StyleAtLine(window, 3), TSynScannerLexer::kErrorStyleOffset);
  EXPECT_TRUE(HasMarker(window, 3, 1));

  // Unmarking 2 and 7 leaves no marked lines; copying then empties the clipboard instead of
  // leaving "before" in it.
  for (int line : {2, 7}) window.memGutterClick(line);
  QApplication::clipboard()->setText("before");
  window.popCopyHighlightedClick();
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  EXPECT_FALSE(window.Modified()) << "marking is no edit";
}

TEST_F(ViewLogWindowTest, FindWithItsOptionsAndNotFound) {
  Tfrm_ViewLog& window = *open(dir.write("f.log", "alpha beta Alpha alphabet\r\nALPHA end\r\n"));
  TDialogMessageRecorder messages;
  TFindReplaceDialog& find = *window.findDialog();
  find.setFindText("alpha");
  struct TStep {
    bool down, matchCase, wholeWord;
    int line, column;  // expected selection start; line 0: not found
  };
  const TStep steps[] = {
      {true, false, false, 1, 0},  {true, false, false, 1, 11}, {true, false, false, 1, 17},
      {true, false, false, 2, 0},  {true, false, false, 0, 0},  {false, false, true, 1, 11},
      {false, true, false, 1, 0},  {false, true, false, 0, 0},
  };
  int notFound = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.line << ":" << step.column);
    find.setOptions(step.down, step.matchCase, step.wholeWord);
    window.fdlgFind(&find);
    if (step.line == 0) {
      ++notFound;
      // Each miss must add exactly one information box with caption "Search"; the running count
      // catches any extra box.
      ASSERT_EQ(int(messages.messages.size()), notFound);
      EXPECT_EQ(messages.messages.back().text, "Search text not found.");
      EXPECT_EQ(messages.messages.back().caption, "Search");
      EXPECT_EQ(messages.messages.back().icon, QMessageBox::Information);
      continue;
    }
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    window.editor()->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // getSelection gives 0-based lines, while the steps use 1-based lines.
    EXPECT_EQ(lineFrom + 1, step.line);
    EXPECT_EQ(indexFrom, step.column);
    EXPECT_EQ(window.SelectedText().toLower(), "alpha");
  }
  EXPECT_FALSE(window.Modified());
}

TEST_F(ViewLogWindowTest, ReplaceNextAndAll) {
  Tfrm_ViewLog& window = *open(dir.write("r.log", "alpha beta Alpha alphabet\r\nALPHA end\r\n"));
  TDialogMessageRecorder messages;
  TFindReplaceDialog& replace = *window.replaceDialog();
  replace.setFindText("alpha");
  replace.setReplaceText("omega");
  // Down, ignoring case, whole word: a single Replace changes only the first match, and Replace
  // All then changes Alpha and ALPHA but leaves "alphabet".
  replace.setOptions(true, false, true);
  window.rdlgReplace(false);
  EXPECT_EQ(window.editor()->text(), "omega beta Alpha alphabet\r\nALPHA end\r\n");
  window.rdlgReplace(true);
  EXPECT_EQ(window.editor()->text(), "omega beta omega alphabet\r\nomega end\r\n");
  EXPECT_TRUE(messages.messages.empty());
  // Replace All with nothing left to replace shows the not-found box, while a successful one shows
  // none.
  window.rdlgReplace(true);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "Search text not found.");
  EXPECT_TRUE(window.Modified());
}

// Replace All covers the whole text whatever the caret and the direction, and says how many.
TEST_F(ViewLogWindowTest, ReplaceAllReplacesTheWholeTextAndCountsThem) {
  const TEnglishLocale english;
  std::string many;
  // 1200 lines with one x each give a count large enough to need a thousands separator, written as
  // "1,200" under the English locale.
  for (int i = 0; i < 1200; ++i) many += "a x\r\n";
  const struct {
    const char* what;
    std::string text;
    bool down;
    const char* status;
  } cases[] = {
      {"caret at the end, down", "x one x\r\ntwo x\r\n", true, "3 occurrences replaced."},
      {"caret at the end, up", "x one x\r\ntwo x\r\n", false, "3 occurrences replaced."},
      {"thousands", many, true, "1,200 occurrences replaced."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tfrm_ViewLog& window = *open(dir.write("all.log", c.text));
    QsciScintilla& editor = *window.editor();
    // The caret sits on the last, empty line after every x, so a downward search from the caret
    // alone would find nothing; the expected counts show that the whole text is covered.
    editor.setCursorPosition(editor.lines() - 1, 0);
    TFindReplaceDialog& replace = *window.replaceDialog();
    replace.setFindText("x");
    replace.setReplaceText("yy");
    replace.setOptions(c.down, false, true);
    TDialogMessageRecorder messages;
    window.rdlgReplace(true);
    QString expected = QString::fromStdString(c.text);
    // Replacing every x in the expected text matches the whole-word search, because x only ever
    // stands as a separate word here.
    expected.replace("x", "yy");
    EXPECT_EQ(editor.text(), expected);
    // The count is reported in the status bar, and no message box is shown.
    EXPECT_EQ(window.statusBar()->currentMessage(), c.status);
    EXPECT_TRUE(messages.messages.empty());
  }
}

TEST_F(ViewLogWindowTest, GoToLineKeepsTheColumnAndRefusesText) {
  Tfrm_ViewLog& window = *open(dir.write("g.log", "abcdef\r\nabcdefgh\r\nab\r\n"));
  window.editor()->setCursorPosition(0, 4);
  window.goToLineAnswer("2");
  EXPECT_EQ(window.CaretLine(), 2);
  int line = 0, column = 0;
  window.editor()->getCursorPosition(&line, &column);
  EXPECT_EQ(column, 4);
  try {
    // A non-integer answer throws with this exact message and leaves the caret where it was.
    window.goToLineAnswer("x2");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "'x2' is not a valid integer value.");
  }
  EXPECT_EQ(window.CaretLine(), 2);

  TModalScript script{[](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Go to line");
    EXPECT_EQ(dialog->labelText(), "Type the line you want to go:");
    EXPECT_EQ(dialog->textValue(), "0");
    dialog->setTextValue("3");
    dialog->accept();
  }};
  // The dialog opens showing "0" whatever the caret line is; the script answers 3. unexpected
  // counts any modal that the script did not handle.
  window.popGoToLineClick();
  EXPECT_EQ(window.CaretLine(), 3);
  EXPECT_EQ(script.unexpected, 0);
}

TEST_F(ViewLogWindowTest, ColumnSelectionModeSelectsRectangles) {
  Tfrm_ViewLog& window = *open(dir.write("c.log", "abcdef\r\nghijkl\r\nmnopqr\r\n"));
  window.resize(600, 400);
  QsciScintilla& editor = *window.editor();
  // Processing events lets the editor lay itself out after the resize, so the pixel points taken
  // from SCI_POINTXFROMPOSITION and SCI_POINTYFROMPOSITION match the screen.
  QApplication::processEvents();
  auto pointOf = [&editor](int line, int column) {
    const long position = editor.positionFromLineIndex(line, column);
    // The 2-pixel shift puts the point inside the line's row instead of on its top edge.
    return QPointF(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position),
                   editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position) + 2);
  };
  // Drags from line 1 to line 3; quick presses must not count as double clicks.
  const int doubleClickInterval = QApplication::doubleClickInterval();
  // With an interval of 0, two drags in quick succession are never joined into a double click; the
  // old value is restored at the end.
  QApplication::setDoubleClickInterval(0);
  auto drag = [&](int fromColumn, int toColumn) {
    QMouseEvent press(QEvent::MouseButtonPress, pointOf(0, fromColumn), pointOf(0, fromColumn), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, pointOf(2, toColumn), pointOf(2, toColumn), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, pointOf(2, toColumn), pointOf(2, toColumn), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &release);
    window.popCopyClick();
    // The pair reports whether Scintilla holds a rectangular selection and what popCopyClick put
    // on the clipboard.
    return std::make_pair(editor.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE) != 0,
                          QApplication::clipboard()->text());
  };
  QAction* mode = nullptr;
  // The mode is found by object name among the popup actions; each trigger toggles its checked
  // state.
  for (QAction* action : window.popupMenu()->actions())
    if (action->objectName() == "popColumnSelectionMode") mode = action;
  ASSERT_NE(mode, nullptr);
  mode->trigger();
  EXPECT_TRUE(mode->isChecked());
  EXPECT_EQ(drag(2, 4), std::make_pair(true, QString("cd\nij\nop\n")));
  mode->trigger();
  EXPECT_EQ(drag(1, 3), std::make_pair(false, QString("bcdef\r\nghijkl\r\nmno")));
  QApplication::setDoubleClickInterval(doubleClickInterval);
}

TEST_F(ViewLogWindowTest, SaveChangesIsAskedOnlyAfterTyping) {
  const std::string path = dir.write("e.log", NumberedLines(3));
  {
    Tfrm_ViewLog* window = open(path);
    // Marking, searching and moving the caret do not set the modified flag, so closing asks
    // nothing and the script sees no modal.
    window->memGutterClick(2);
    window->findDialog()->setFindText("line");
    window->fdlgFind(window->findDialog());
    window->GoToLine(3);
    TModalScript script;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(script.unexpected, 0);
  }
  struct TCase {
    QMessageBox::StandardButton answer;
    bool closed;
    std::string fileAfter;
  };
  const TCase cases[] = {{QMessageBox::Cancel, false, NumberedLines(3)},
                         {QMessageBox::No, true, NumberedLines(3)},
                         {QMessageBox::Yes, true, "Xline 1\r\nline 2\r\nline 3\r\n"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.answer));
    Tfrm_ViewLog* window = open(path);
    // A real key event sent to the focused editor is what sets the modified flag.
    window->editor()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier, "X");
    QApplication::sendEvent(window->editor(), &press);
    EXPECT_TRUE(window->Modified());
    // The save question is answered with c.answer: Cancel keeps the window open and the file
    // unchanged, No closes without writing, and Yes writes the typed X before the first line.
    TModalScript script{TModalScript::Press(c.answer)};
    EXPECT_EQ(window->close(), c.closed);
    EXPECT_EQ(script.texts, QStringList{"Save changes ?"});
    EXPECT_EQ(script.captions, QStringList{"File"});
    EXPECT_EQ(testing::ReadFileBytes(path), c.fileAfter);
    // A window that stays open is cleared of its edit, so it holds no unsaved change for the rest
    // of the test.
    if (!c.closed) window->editor()->setModified(false);
  }
}

// What the import errors dialog invites: open a log, fix a line, save. Every byte that was read
// is written back, changed only where the user typed: NULs, lone CRs, Latin-1 and UTF-8 bytes.
TEST_F(ViewLogWindowTest, SavingWritesBackEveryByteReadChangedOnlyWhereTyped) {
  using namespace std::string_literals;
  // Each case holds bytes that a text round trip could alter: embedded and trailing NULs, CR-only
  // and LF-only line ends, and bytes that are not valid UTF-8. The s suffix keeps the NULs, where
  // a plain char literal would end at the first one.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"NULs and every line end", "one\0two\r\nthree\rfour\nfi\0\0ve\r\n\0"s},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac\r\n\0\xc5\xbc\xc3\xb3\xc5\x82w\r"s},
      {"Latin-1 and UTF-8 bytes mixed", "caf\xe9\r\ncaf\xc3\xa9\0\xff\xfe\x80\rend"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write("saved.log", c.bytes);
    Tfrm_ViewLog* window = open(path);
    window->editor()->setFocus();
    // Z is typed and then erased, and X is typed, so the only net change is an X before the first
    // byte.
    TypeKey(window->editor(), Qt::Key_Z, "Z");
    TypeKey(window->editor(), Qt::Key_Backspace, {});
    TypeKey(window->editor(), Qt::Key_X, "X");
    ASSERT_TRUE(window->Modified());
    TModalScript script{TModalScript::Press(QMessageBox::Yes)};
    EXPECT_TRUE(window->close());
    // The file must equal X followed by the original bytes, so every other byte has to come back
    // exactly as it was read.
    EXPECT_EQ(testing::ReadFileBytes(path), "X" + c.bytes);
  }
}

// A line of megabytes is shown cut, with a mark, in both views; the editor then only shows the
// file, so nothing can save the cut line over the whole one.
TEST_F(ViewLogWindowTest, OverlongLinesAreShownCutWithAMark) {
  const std::string longLine(std::size_t(kMaxShownLineBytes) + 1000, 'a');
  const std::string bytes =
      "first\r\n" + longLine + "\r\n" + std::string(std::size_t(kMaxShownLineBytes), 'b') + "\nend";
  const std::string path = dir.write("long.log", bytes);
  // The cut line is shown as its first kMaxShownLineBytes bytes followed by CutLineMark.
  const QString shown = QString(kMaxShownLineBytes, 'a') + CutLineMark();
  const QString exact = QString(kMaxShownLineBytes, 'b');
  {
    Tfrm_ViewLog& window = *open(path);
    QsciScintilla& editor = *window.editor();
    EXPECT_EQ(editor.text(1), shown + "\r\n");
    EXPECT_EQ(editor.text(2), exact + "\n") << "a line of exactly the limit is whole";
    // Even in the full editor, a cut line turns the window into a read-only view, and the notice
    // mentions the cut.
    EXPECT_TRUE(window.IsReadOnlyView());
    const QLabel* notice = window.findChild<QLabel*>("lbReadOnly");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains("cut"));
    editor.setFocus();
    TypeKey(&editor, Qt::Key_X, "X");
    // The typed key changes nothing, so closing asks nothing and the file keeps its original
    // bytes.
    EXPECT_FALSE(window.Modified());
    TModalScript script;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(testing::ReadFileBytes(path), bytes);
  }
  // Lowering the limit to 4096 bytes sends the same file to the large view; the fixture destructor
  // restores the limit.
  Tfrm_ViewLog::FullEditorLimit = 4096;
  Tfrm_ViewLog& window = *open(path);
  ASSERT_NE(window.largeView(), nullptr);
  TLargeLogView& view = *window.largeView();
  view.resize(800, 400);
  EXPECT_EQ(view.shownText(1), shown);
  EXPECT_EQ(view.shownText(2), exact);
  EXPECT_EQ(view.shownText(3), "end");
  // grab paints the view so that its horizontal scroll range is computed; the maximum has to come
  // within 200 of the length of the cut line plus its mark.
  view.grab();
  QApplication::processEvents();
  EXPECT_GE(view.horizontalScrollBar()->maximum(), kMaxShownLineBytes + CutLineMark().size() - 200)
      << "the end of the cut line and its mark can be scrolled to";
}

TEST(LongLines, EditorTextCutsLongLinesAndFileBytesComeBack) {
  const QByteArray mark = CutLineMark().toUtf8();
  // With a limit of 4, file bytes are counted. "abcdef" becomes "abcd" plus the mark, keeping its
  // CR LF, and the last line "abcde" is cut even without a line end. In "abc\xc3\xa9z" the cut
  // falls back to 3 so it does not split the 2-byte é. Five Latin-1 bytes keep four é, which
  // become 8 bytes of UTF-8.
  const struct {
    const char* what;
    QByteArray bytes;
    bool utf8;
    QByteArray editorText;
    int cutLines;
  } cases[] = {
      {"short lines stay", "ab\r\ncd\ref", true, "ab\r\ncd\ref", 0},
      {"cut, line end kept", "abcdef\r\nxy\nabcde", true, "abcd" + mark + "\r\nxy\nabcd" + mark, 2},
      {"never inside a UTF-8 sequence", "abc\xc3\xa9z\n", true, "abc" + mark + "\n", 1},
      {"Latin-1 converted, then cut", "\xe9\xe9\xe9\xe9\xe9\r", false,
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" + mark + "\r", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // cut starts at -1, so a call that never writes the count fails the check.
    int cut = -1;
    EXPECT_EQ(EditorTextOf(c.bytes, c.utf8, 4, &cut), c.editorText);
    EXPECT_EQ(cut, c.cutLines);
  }
  // With utf8 false, each é turns back into its single Latin-1 byte and NUL and CR are kept: 7
  // bytes become 6.
  EXPECT_EQ(FileBytesOf(QByteArray("caf\xc3\xa9\0\r", 7), false), QByteArray("caf\xe9\0\r", 6));
  EXPECT_EQ(FileBytesOf("\xe2\x82\xac", false), "\xe2\x82\xac") << "typed beyond Latin-1: kept as UTF-8";
}

TEST_F(ViewLogWindowTest, ALargeFileOpensReadOnlyWithItsFirstLines) {
  const TEnglishLocale english;
  // At 4096 bytes, 5000 numbered lines are far over the limit, so the file opens in the large
  // read-only view with no editor.
  Tfrm_ViewLog::FullEditorLimit = 4096;
  const std::string path = dir.write("big.log", NumberedLines(5000) + "MAIL FROM:<a@b.c> alpha\r\nlast");
  Tfrm_ViewLog& window = *open(path, {{ltSMTP, 4000, "bad", path}});
  ASSERT_TRUE(window.IsReadOnlyView());
  EXPECT_EQ(window.editor(), nullptr);
  const QLabel* notice = window.findChild<QLabel*>("lbReadOnly");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().contains("read-only"));
  TLargeLogView& view = *window.largeView();
  EXPECT_EQ(view.lineText(0), "line 1");
  EXPECT_EQ(window.CaretLine(), 4000) << "the first error line";
  // WaitFinished blocks until the index is built. It then counts 5002 lines: the 5000 numbered
  // lines, the MAIL line and "last", which has no line end.
  view.index().WaitFinished();
  EXPECT_EQ(view.index().LineCount(), 5002);
  EXPECT_EQ(view.lineText(5001), "last");
  // The status bar is updated later; qWaitFor keeps the event loop running for up to 5000 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusBar()->currentMessage() == "5,002 lines"; }, 5000))
      << window.statusBar()->currentMessage().toStdString();

  // Find runs over the file.
  TDialogMessageRecorder messages;
  window.findDialog()->setFindText("ALPHA");
  window.findDialog()->setOptions(true, false, true);
  window.fdlgFind(window.findDialog());
  EXPECT_EQ(window.CaretLine(), 5001);
  EXPECT_EQ(view.caretColumn(), 18);
  // The next downward search finds nothing further and shows one not-found box.
  window.fdlgFind(window.findDialog());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, "Search text not found.");
  window.findDialog()->setFindText("line 4999");
  window.findDialog()->setOptions(false, true, false);
  window.fdlgFind(window.findDialog());
  EXPECT_EQ(window.CaretLine(), 4999);

  // Marks, copy and go to line work; nothing is editable, closing asks nothing.
  window.memGutterClick(2);
  // Lines are marked in the order 2 then 1, and the copy still lists them in line order.
  window.memGutterClick(1);
  window.popCopyHighlightedClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "line 1\r\nline 2\r\n");
  window.goToLineAnswer("42");
  EXPECT_EQ(window.CaretLine(), 42);
  window.popCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "line 42\r\n");
  for (int i = 0; i < 2; ++i) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(&view, &down);
  }
  window.popCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "line 42\r\nline 43\r\nline 44\r\n");
  // Cut, Paste and Replace must be disabled because the large view cannot be edited.
  for (QAction* action : window.popupMenu()->actions())
    if (action->objectName() == "popCut" || action->objectName() == "popPaste" || action->objectName() == "popReplace")
      EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  TModalScript script;
  EXPECT_TRUE(window.close());
  EXPECT_EQ(script.unexpected, 0);
}

TEST_F(ViewLogWindowTest, TheRegisteredViewerOpensInTheWorkspace) {
  // After registration, logViewer() opens the file as a sub-window of the main window's MDI area,
  // maximised.
  Tfrm_ViewLog::RegisterViewer();
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.show();
  const std::string path = dir.write("s.log", NumberedLines(3));
  TWindowFactories::instance().logViewer()(&main, QString::fromStdString(path));
  ASSERT_EQ(area->subWindowList().size(), 1);
  auto* window = qobject_cast<Tfrm_ViewLog*>(area->subWindowList().front()->widget());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->LogFileName(), QString::fromStdString(path));
  EXPECT_TRUE(area->subWindowList().front()->isMaximized());
  area->subWindowList().front()->close();
  // Closing the sub-window defers its deletion; sending the DeferredDelete events removes it from
  // the list.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

// Beside another maximised window (the import window): the viewer opens in front of it, and its
// Close button leaves the other one maximised, as the tab's close box does.
TEST_F(ViewLogWindowTest, TheViewerOpensInFrontAndItsCloseButtonKeepsTheOtherMaximised) {
  Tfrm_ViewLog::RegisterViewer();
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  area->setViewMode(QMdiArea::TabbedView);
  main.setCentralWidget(area);
  main.resize(900, 600);
  main.show();
  QMdiSubWindow* other = area->addSubWindow(new QWidget);
  other->showMaximized();
  area->setActiveSubWindow(other);
  // The file dialog of "Open log as text file" has just closed: the main window is not active yet.
  QWidget fileDialog;
  fileDialog.show();
  fileDialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fileDialog));
  const std::string path = dir.write("s.log", NumberedLines(3));
  // The viewer is opened while another window is active, and it must still be the area's active
  // sub-window once the main window becomes active.
  TWindowFactories::instance().logViewer()(&main, QString::fromStdString(path));
  fileDialog.close();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  ASSERT_EQ(area->subWindowList().size(), 2);
  ASSERT_NE(area->activeSubWindow(), nullptr);
  auto* viewer = qobject_cast<Tfrm_ViewLog*>(area->activeSubWindow()->widget());
  ASSERT_NE(viewer, nullptr) << "the viewer is the active window";
  // The Close button closes only the viewer; the earlier sub-window must be active again and still
  // maximised.
  viewer->findChild<QPushButton*>("btClose")->click();
  // The removal is not immediate, so the test waits up to 2000 ms for the list to shrink to one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().size() == 1; }, 2000));
  EXPECT_EQ(area->activeSubWindow(), other);
  EXPECT_TRUE(other->isMaximized());
}

}  // namespace
}  // namespace kvt
