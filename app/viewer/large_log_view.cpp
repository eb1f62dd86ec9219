/*
 * Paints a log of any size through a TLogLineIndex, fetching only the lines on screen at each
 * paint. A 100 ms timer polls the index while it is still being built, widening the vertical range
 * and emitting lineCountChanged() until the index has finished. The vertical scroll bar counts
 * lines and its value is the top line. The horizontal one counts character columns and is widened
 * by paint as long lines come into view. Caret and anchor are line numbers: setCaret() resets the
 * anchor, and moveCaret() keeps it so Shift or a drag selects a range.
 */
#include "app/viewer/large_log_view.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "app/viewer/long_lines.h"

namespace kvt {

namespace {

// Lines scanned above the first line on screen so that MAIL FROM and RCPT TO states carry over.
constexpr int kStateLookBehind = 20;
// Tab stops every 8 columns: a tab at column 3 moves to 8, one at 8 moves to 16.
constexpr int kTabWidth = 8;

}  // namespace

TLargeLogView::TLargeLogView(std::shared_ptr<TLogLineIndex> index, bool utf8, QWidget* parent)
    : QAbstractScrollArea(parent), index_(std::move(index)), utf8_(utf8) {
  font_ = QFont(QStringLiteral("Courier New"), 10);
  font_.setStyleHint(QFont::Monospace);
  boldFont_ = font_;
  boldFont_.setBold(true);
  italicFont_ = font_;
  italicFont_.setItalic(true);
  const QFontMetrics metrics(font_);
  lineHeight_ = metrics.height();
  // At least 1 pixel, because paint divides by the character width.
  charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  // A starting range of 1000 columns; paint widens it when a longer line is on screen.
  horizontalScrollBar()->setRange(0, 1000);
  connect(&poll_, &QTimer::timeout, this, &TLargeLogView::pollIndex);
  poll_.start(100);
  updateScrollBars();
}

QString TLargeLogView::decode(const QByteArray& bytes) const {
  return utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArray TLargeLogView::encode(const QString& text) const { return utf8_ ? text.toUtf8() : text.toLatin1(); }

QString TLargeLogView::lineText(std::int64_t line) const {
  const std::vector<QByteArray> lines = index_->Lines(line, 1);
  return lines.empty() ? QString() : decode(lines.front());
}

std::vector<QByteArray> TLargeLogView::shownLines(std::int64_t first, int count,
                                                  std::vector<bool>& cut) const {
  // One byte more than is shown tells a cut line from one of exactly the limit.
  std::vector<QByteArray> lines = index_->Lines(first, count, kMaxShownLineBytes + 1);
  cut.assign(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line of exactly kMaxShownLineBytes comes back whole and unflagged; only a longer one, read
    // with its one extra byte, is flagged and cut at CutLinePosition().
    if (lines[i].size() <= kMaxShownLineBytes) continue;
    cut[i] = true;
    lines[i].truncate(CutLinePosition(lines[i], kMaxShownLineBytes, utf8_));
  }
  return lines;
}

QString TLargeLogView::shownText(std::int64_t line) const {
  std::vector<bool> cut;
  const std::vector<QByteArray> lines = shownLines(line, 1, cut);
  if (lines.empty()) return QString();
  return decode(lines.front()) + (cut.front() ? CutLineMark() : QString());
}

void TLargeLogView::setGlyphImages(const QPixmap& marked, const QPixmap& error) {
  markedGlyph_ = marked;
  errorGlyph_ = error;
}

std::int64_t TLargeLogView::knownLines() const {
  // At least one line, even for an empty file or before the first count, so the caret's range 0 to
  // knownLines() - 1 is never empty.
  return std::max<std::int64_t>(1, index_->LineCount());
}

int TLargeLogView::visibleLineCount() const { return std::max(1, viewport()->height() / lineHeight_); }

int TLargeLogView::gutterWidth() const {
  // Room for at least four digits plus 22 pixels for glyph and margins: 123456 lines at 8 pixels a
  // character give 22 + 6 × 8 = 70 pixels.
  const int digits = std::max(4, int(QString::number(knownLines()).size()));
  return 22 + digits * charWidth_;
}

void TLargeLogView::updateScrollBars() {
  // While the index grows, the caret's line may lie beyond what is counted so far.
  const std::int64_t lines = std::max(knownLines(), caretLine_ + 1);
  // The range is in lines: 1000 lines with 40 on screen give 0 to 960, so the last line can reach
  // the bottom row; capped at INT_MAX because the scroll bar holds an int.
  const std::int64_t maximum = std::max<std::int64_t>(0, lines - visibleLineCount());
  verticalScrollBar()->setRange(0, int(std::min<std::int64_t>(maximum, INT_MAX)));
  verticalScrollBar()->setPageStep(visibleLineCount());
  verticalScrollBar()->setSingleStep(1);
}

void TLargeLogView::pollIndex() {
  // The flag is read first; build() sets it only after storing its final count.
  const bool finished = index_->Finished();
  updateScrollBars();
  emit lineCountChanged(index_->LineCount(), finished);
  viewport()->update();
  if (finished) poll_.stop();
}

void TLargeLogView::setCaret(std::int64_t line, int column, int selectionLength) {
  caretLine_ = std::max<std::int64_t>(0, line);
  // Setting the caret drops any selection; moveCaret() puts the anchor back when extending.
  anchorLine_ = caretLine_;
  caretColumn_ = std::max(0, column);
  matchLength_ = selectionLength;
  // The range is updated before scrolling, because the caret may lie beyond the lines counted so
  // far and setValue() would clamp to the old maximum.
  updateScrollBars();
  // Only an off-screen caret scrolls, and then to centre it: caret 500 with 40 lines visible sets
  // the top to 480.
  if (caretLine_ < topLine_ || caretLine_ >= topLine_ + visibleLineCount())
    verticalScrollBar()->setValue(int(std::min<std::int64_t>(std::max<std::int64_t>(0, caretLine_ - visibleLineCount() / 2), INT_MAX)));
  topLine_ = verticalScrollBar()->value();
  viewport()->update();
}

std::pair<std::int64_t, std::int64_t> TLargeLogView::selectedLines() const {
  return {std::min(anchorLine_, caretLine_), std::max(anchorLine_, caretLine_)};
}

void TLargeLogView::selectAll() {
  anchorLine_ = 0;
  // Up to the last line counted so far; lines the index adds later are not selected.
  caretLine_ = knownLines() - 1;
  matchLength_ = 0;
  viewport()->update();
}

void TLargeLogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TLargeLogView::scrollContentsBy(int, int) {
  // The scroll bar's value is the top line; the pixel deltas are ignored and the whole viewport is
  // repainted.
  topLine_ = verticalScrollBar()->value();
  viewport()->update();
}

// A negative y counts as the top row; the result may lie past the last line, which moveCaret()
// clamps.
std::int64_t TLargeLogView::lineAt(int y) const { return topLine_ + std::max(0, y) / lineHeight_; }

void TLargeLogView::moveCaret(std::int64_t line, bool extend) {
  line = std::clamp<std::int64_t>(line, 0, knownLines() - 1);
  // The anchor is chosen before setCaret(), which resets it, and restored after it.
  const std::int64_t anchor = extend ? anchorLine_ : line;
  setCaret(line, 0);
  anchorLine_ = anchor;
  viewport()->update();
}

void TLargeLogView::mousePressEvent(QMouseEvent* event) {
  const std::int64_t line = lineAt(int(event->position().y()));
  // A click in the gutter reports the line only for the left button; it moves no caret and is not
  // passed on.
  if (event->position().x() < gutterWidth()) {
    if (event->button() == Qt::LeftButton) emit gutterClicked(line);
    return;
  }
  if (event->button() == Qt::LeftButton) moveCaret(line, event->modifiers() & Qt::ShiftModifier);
  QAbstractScrollArea::mousePressEvent(event);
}

void TLargeLogView::mouseMoveEvent(QMouseEvent* event) {
  // Only a left-button drag over the text extends the selection.
  if ((event->buttons() & Qt::LeftButton) && event->position().x() >= gutterWidth())
    moveCaret(lineAt(int(event->position().y())), true);
  QAbstractScrollArea::mouseMoveEvent(event);
}

void TLargeLogView::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up: moveCaret(caretLine_ - 1, extend); break;
    case Qt::Key_Down: moveCaret(caretLine_ + 1, extend); break;
    case Qt::Key_PageUp: moveCaret(caretLine_ - visibleLineCount(), extend); break;
    case Qt::Key_PageDown: moveCaret(caretLine_ + visibleLineCount(), extend); break;
    // Ctrl+Home goes to the first line; Home alone only scrolls back to column 0.
    case Qt::Key_Home:
      if (control) moveCaret(0, extend);
      else horizontalScrollBar()->setValue(0);
      break;
    case Qt::Key_End:
      if (control) moveCaret(knownLines() - 1, extend);
      break;
    case Qt::Key_Left: horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1); break;
    case Qt::Key_Right: horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
}

void TLargeLogView::wheelEvent(QWheelEvent* event) {
  // A standard wheel notch of 120 eighths of a degree scrolls 3 lines.
  const int steps = event->angleDelta().y() / 40;
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
  event->accept();
}

void TLargeLogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  painter.fillRect(area, Qt::white);
  const int gutter = gutterWidth();
  painter.fillRect(QRect(0, 0, gutter, area.height()), QColor(228, 228, 228));

  // One more than fits, for a line partly visible at the bottom.
  const int visible = visibleLineCount() + 1;
  const std::int64_t first = std::max<std::int64_t>(0, topLine_ - kStateLookBehind);
  std::vector<bool> cutLines;
  const std::vector<QByteArray> lines = shownLines(first, int(topLine_ - first) + visible, cutLines);
  TSynScanner scanner(SMTPLogTables());
  const auto [selectionFirst, selectionLast] = selectedLines();
  const int textLeft = gutter + 4 - horizontalScrollBar()->value() * charWidth_;
  const QFontMetrics metrics(font_);

  int widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::int64_t line = first + std::int64_t(i);
    const bool cut = cutLines[i];
    scanner.SetLine(std::string_view(lines[i].constData(), std::size_t(lines[i].size())), int(line));
    // Lines above the top are only scanned to their end to carry the scanner's state; nothing is
    // painted for them.
    if (line < topLine_) {
      while (!scanner.GetEol()) scanner.Next();
      continue;
    }
    const int y = int(line - topLine_) * lineHeight_;
    const TSynScannerLexer::TLineColour colour = lineColours_ ? lineColours_(line) : TSynScannerLexer::lcOwn;
    QColor background = Qt::white;
    // Error and marked colours take precedence over the selection; the selection shows only while
    // the view has focus, and a one-line selection with a match is shown by the match highlight
    // instead.
    if (colour == TSynScannerLexer::lcError)
      background = Qt::red;
    else if (colour == TSynScannerLexer::lcMarked)
      background = Qt::blue;
    else if (line >= selectionFirst && line <= selectionLast && (selectionFirst != selectionLast || matchLength_ == 0) &&
             hasFocus())
      background = palette().color(QPalette::Highlight).lighter(170);
    painter.fillRect(QRect(gutter, y, area.width() - gutter, lineHeight_), background);

    // The found text.
    if (line == caretLine_ && matchLength_ > 0) {
      // caretColumn_ and matchLength_ count bytes of the raw line; decoding turns them into
      // characters, so in UTF-8 a two-byte letter before the match moves it one column, not two.
      const int startChar = int(decode(lines[i].left(caretColumn_)).size());
      const int lengthChars = int(decode(lines[i].mid(caretColumn_, matchLength_)).size());
      painter.fillRect(QRect(textLeft + startChar * charWidth_, y, lengthChars * charWidth_, lineHeight_),
                       palette().color(QPalette::Highlight));
    }

    int column = 0;
    for (; !scanner.GetEol(); scanner.Next()) {
      const QString token = decode(QByteArray(scanner.GetToken().data(), int(scanner.GetToken().size())));
      const TSynTokenKind kind = scanner.GetTokenKind();
      if (kind == TSynTokenKind::Space) {
        for (QChar c : token) column = c == QLatin1Char('\t') ? (column / kTabWidth + 1) * kTabWidth : column + 1;
        continue;
      }
      const int x = textLeft + column * charWidth_;
      // The column advances even for tokens that are not drawn, so widest also counts text off
      // screen.
      column += int(token.size());
      if (x > area.width()) continue;
      if (x + int(token.size()) * charWidth_ < gutter) continue;
      painter.setFont(kind == TSynTokenKind::Key ? boldFont_ : kind == TSynTokenKind::Comment ? italicFont_ : font_);
      QColor foreground = kind == TSynTokenKind::Key ? QColor(Qt::blue) : QColor(Qt::black);
      // Any line colour other than lcOwn draws its text white.
      if (colour != TSynScannerLexer::lcOwn) foreground = Qt::white;
      painter.setPen(foreground);
      // Only the part on screen: a token of thousands of characters far to the left is not drawn.
      const int from = x < gutter ? (gutter - x) / charWidth_ : 0;
      // from drops characters hidden left of the gutter, so a token starting 100 pixels left of it
      // at 8 pixels a character drops 12, and the first drawn character may start up to one column
      // inside the gutter, which the gutter fill below covers. room draws what fits to the right
      // edge plus two spare characters.
      const int room = (area.width() - x) / charWidth_ - from + 2;
      painter.drawText(x + from * charWidth_, y + metrics.ascent(), token.mid(from, room));
    }
    if (cut) {
      painter.setFont(italicFont_);
      // The cut mark follows the text, dark red on a plain line and white on a coloured one, and
      // counts toward the widest column.
      painter.setPen(colour == TSynScannerLexer::lcOwn ? QColor(160, 0, 0) : QColor(Qt::white));
      painter.drawText(textLeft + column * charWidth_, y + metrics.ascent(), CutLineMark());
      column += int(CutLineMark().size());
    }
    widest = std::max(widest, column);

    // Gutter: glyph, then the line number.
    painter.fillRect(QRect(0, y, gutter, lineHeight_), QColor(228, 228, 228));
    // 2 picks the error image and any other non-zero value picks the marked one; a null image
    // draws nothing.
    const int glyph = glyphs_ ? glyphs_(line) : 0;
    const QPixmap& image = glyph == 2 ? errorGlyph_ : markedGlyph_;
    if (glyph != 0 && !image.isNull()) painter.drawPixmap(5, y + (lineHeight_ - image.height()) / 2, image);
    painter.setFont(font_);
    painter.setPen(QColor(96, 96, 96));
    // Shown 1-based, while lines count from 0 everywhere else here.
    painter.drawText(QRect(0, y, gutter - 4, lineHeight_), Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
    // The caret bar at the text's left edge shows only with focus and no match.
    if (line == caretLine_ && hasFocus() && matchLength_ == 0) {
      painter.setPen(Qt::black);
      painter.drawLine(gutter + 2, y, gutter + 2, y + lineHeight_ - 1);
    }
  }
  // Long lines on screen widen the scrolling range (after this paint), so their ends and the
  // mark of a cut one can be reached.
  const int maximum = widest - (area.width() - gutter - 4) / charWidth_ + 1;
  // Only ever widened, and queued so the range changes after this paint rather than during it:
  // widest 300 columns with 100 fitting gives a maximum of 201.
  if (maximum > horizontalScrollBar()->maximum())
    QMetaObject::invokeMethod(
        this, [this, maximum] { horizontalScrollBar()->setRange(0, maximum); }, Qt::QueuedConnection);
}

}  // namespace kvt
