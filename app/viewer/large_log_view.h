#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/viewer/log_line_index.h"
#include "app/wizard/syn_scanner_lexer.h"

namespace kvt {

// A read-only view of a log too large for the editor: it paints only the lines on screen, read
// through a TLogLineIndex, coloured by the SMTP log scanner, with a gutter of line numbers and
// glyphs. The caret is a line (and a column after a find); a drag, Shift+click or Shift+arrows
// select a range of whole lines. Lines are counted from 0 here. User-interface thread only.
class TLargeLogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using TLineColours = TSynScannerLexer::TLineColours;

  TLargeLogView(std::shared_ptr<TLogLineIndex> index, bool utf8, QWidget* parent = nullptr);

  TLogLineIndex& index() const { return *index_; }
  QString lineText(std::int64_t line) const;
  // The line as the view shows it: cut after kMaxShownLineBytes, with CutLineMark().
  QString shownText(std::int64_t line) const;
  QString decode(const QByteArray& bytes) const;
  QByteArray encode(const QString& text) const;

  std::int64_t topLine() const { return topLine_; }
  std::int64_t caretLine() const { return caretLine_; }
  int caretColumn() const { return caretColumn_; }
  // Length in bytes of the text found last at the caret; 0 when there is none.
  int matchLength() const { return matchLength_; }
  // Moves the caret and scrolls the line into view (centred when it was off screen).
  void setCaret(std::int64_t line, int column, int selectionLength = 0);
  // The selected lines, first and last (both the caret line without a selection).
  std::pair<std::int64_t, std::int64_t> selectedLines() const;
  void selectAll();
  int visibleLineCount() const;

  void setLineColours(TLineColours lineColours) { lineColours_ = std::move(lineColours); }
  // Which glyph the gutter shows on a line: 0 none, 1 marked, 2 error.
  void setGlyphs(std::function<int(std::int64_t line)> glyphs) { glyphs_ = std::move(glyphs); }
  void setGlyphImages(const QPixmap& marked, const QPixmap& error);
  int gutterWidth() const;

 signals:
  void gutterClicked(std::int64_t line);
  void lineCountChanged(std::int64_t lines, bool finished);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void updateScrollBars();
  void pollIndex();
  std::int64_t lineAt(int y) const;
  void moveCaret(std::int64_t line, bool extend);
  std::int64_t knownLines() const;
  // Lines as painted: each cut to what is shown; the flags of the cut ones.
  std::vector<QByteArray> shownLines(std::int64_t first, int count, std::vector<bool>& cut) const;

  std::shared_ptr<TLogLineIndex> index_;
  bool utf8_;
  QFont font_;
  QFont boldFont_;
  QFont italicFont_;
  int lineHeight_ = 16;
  int charWidth_ = 8;
  std::int64_t topLine_ = 0;
  std::int64_t caretLine_ = 0;
  std::int64_t anchorLine_ = 0;
  int caretColumn_ = 0;
  int matchLength_ = 0;
  TLineColours lineColours_;
  std::function<int(std::int64_t)> glyphs_;
  QPixmap markedGlyph_;
  QPixmap errorGlyph_;
  QTimer poll_;
};

}  // namespace kvt
