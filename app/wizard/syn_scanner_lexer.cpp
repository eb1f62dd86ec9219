/*
 * Feeds TSynScanner into QScintilla. styleText reads the editor's lines one at a time, scans each
 * line into tokens and writes one style per token. It then stores the line's end state in the
 * editor so that a later call can resume from the line before. Each token style is shifted by 0,
 * 16 or 48 according to the colour the lineColours_ callback gives the line, which makes three
 * style sets; the constructor installs their looks from the default* methods. description,
 * LineColourOfStyle and defaultFont reduce a style back to its base attribute using the same
 * offsets.
 */
#include "app/wizard/syn_scanner_lexer.h"

#include <Qsci/qsciscintilla.h>
#include <QByteArray>

namespace kvt {

namespace {

// Indexed by TStyle, so the order must match the enum, with one name for each of the
// kAttributeCount styles.
constexpr const char* kAttributeNames[] = {"Comment", "Identifier", "Reserved word", "Number", "Float",
                                           "Hexadecimal", "Character", "String", "Symbol", "Space"};

// The editor keeps 0 for lines never styled, so a state is stored one higher.
int StoredState(int state) { return state + 1; }

}  // namespace

TSynScannerLexer::TSynScannerLexer(const TSynScannerTables& tables, QObject* parent)
    : QsciLexerCustom(parent), tables_(tables) {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  setDefaultFont(font);
  setFont(font);
  // Each base style and its two shifted copies get the default look, so styles 0-9, 16-25 and
  // 48-57 are all set.
  for (int style = 0; style < kAttributeCount; ++style) {
    for (int offset : {0, kErrorStyleOffset, kMarkedStyleOffset}) {
      setColor(defaultColor(style + offset), style + offset);
      setPaper(defaultPaper(style + offset), style + offset);
      setFont(defaultFont(style + offset), style + offset);
      setEolFill(defaultEolFill(style + offset), style + offset);
    }
  }
}

int TSynScannerLexer::StyleOf(TSynTokenKind kind) {
  switch (kind) {
    case TSynTokenKind::Comment: return stComment;
    case TSynTokenKind::Identifier: return stIdentifier;
    case TSynTokenKind::Key: return stKey;
    case TSynTokenKind::Number: return stNumber;
    case TSynTokenKind::Float: return stFloat;
    case TSynTokenKind::HexNumber: return stHexNumber;
    case TSynTokenKind::Character: return stCharacter;
    case TSynTokenKind::String: return stString;
    case TSynTokenKind::Symbol:
    case TSynTokenKind::Unknown: return stSymbol;
    case TSynTokenKind::Space:
    case TSynTokenKind::EndOfLine: return stSpace;
  }
  return stSpace;
}

QString TSynScannerLexer::description(int style) const {
  // The marked offset is tested first because any style of 48 or more also passes the error test.
  // Style 50 gives base 2, "Reserved word (marked line)".
  const int base = style >= kMarkedStyleOffset ? style - kMarkedStyleOffset
                   : style >= kErrorStyleOffset ? style - kErrorStyleOffset
                                                : style;
  if (base < 0 || base >= kAttributeCount) return QString();
  QString name = QString::fromLatin1(kAttributeNames[base]);
  if (style >= kMarkedStyleOffset) return name + QStringLiteral(" (marked line)");
  if (style >= kErrorStyleOffset) return name + QStringLiteral(" (error line)");
  return name;
}

TSynScannerLexer::TLineColour TSynScannerLexer::LineColourOfStyle(int style) {
  // Only the ten styles after each offset count, so a style such as 26 or 40 falls back to lcOwn.
  if (style >= kMarkedStyleOffset && style < kMarkedStyleOffset + kAttributeCount) return lcMarked;
  if (style >= kErrorStyleOffset && style < kErrorStyleOffset + kAttributeCount) return lcError;
  return lcOwn;
}

QColor TSynScannerLexer::defaultColor(int style) const {
  return LineColourOfStyle(style) == lcOwn ? QColor(Qt::black) : QColor(Qt::white);
}

QColor TSynScannerLexer::defaultPaper(int style) const {
  switch (LineColourOfStyle(style)) {
    case lcMarked: return Qt::blue;
    case lcError: return Qt::red;
    case lcOwn: break;
  }
  return Qt::white;
}

bool TSynScannerLexer::defaultEolFill(int style) const {
  // Special lines are coloured up to the window's edge.
  return LineColourOfStyle(style) != lcOwn;
}

QFont TSynScannerLexer::defaultFont(int style) const {
  QFont font = QsciLexerCustom::defaultFont(style);
  font.setFamily(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(10);
  const TLineColour colour = LineColourOfStyle(style);
  const int base = colour == lcMarked ? style - kMarkedStyleOffset : colour == lcError ? style - kErrorStyleOffset : style;
  font.setItalic(base == stComment);
  font.setBold(base == stKey);
  return font;
}

// Indexes 0-6 map to comment, identifier, key, string, space, symbol and number in that order; any
// other index yields -1.
int TSynScannerLexer::DefaultAttribute(int index) const {
  constexpr int kStyles[] = {stComment, stIdentifier, stKey, stString, stSpace, stSymbol, stNumber};
  return index >= 0 && index < 7 ? kStyles[index] : -1;
}

void TSynScannerLexer::setAttribute(TStyle style, const QColor& foreground, const QColor& background, bool bold) {
  // Colour and paper are set on the base style only, so error and marked lines keep white on red
  // or blue. An invalid background becomes white.
  setColor(foreground, style);
  setPaper(background.isValid() ? background : QColor(Qt::white), style);
  for (int offset : {0, kErrorStyleOffset, kMarkedStyleOffset}) {
    QFont styleFont = font(style + offset);
    styleFont.setBold(bold);
    setFont(styleFont, style + offset);
  }
}

// Turns the line range into a character range, from the first line's start to the last line's end
// before its break, and hands it to styleText. A negative or reversed range is ignored.
void TSynScannerLexer::restyleLines(int firstLine, int lastLine) {
  QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  const long start = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
  const long end = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine));
  if (start < 0 || end < start) return;
  styleText(static_cast<int>(start), static_cast<int>(end));
}

void TSynScannerLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  const int lineCount = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
  const int length = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  int line = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
  const int lastLine =
      static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
  int state = TSynScanner::kUnknownState;
  if (line > 0) {
    const int stored = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)));
    if (stored > 0) state = stored - 1;
  }
  const long styledBefore = ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
  TSynScanner scanner(tables_);
  QByteArray text;
  // Styling restarts at the start of the first line even when start lies mid-line, because the
  // scanner only works on whole lines.
  startStyling(static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line))));
  for (; line < lineCount; ++line) {
    const long lineStart = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineEnd = line + 1 < lineCount
                             ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                             : length;
    // One extra byte for the terminating NUL that SCI_GETTEXTRANGE writes; the view handed to the
    // scanner leaves it out.
    text.resize(lineEnd - lineStart + 1);
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, lineStart, lineEnd, text.data());
    const TLineColour colour = lineColours_ ? lineColours_(line) : lcOwn;
    const int offset = colour == lcError ? kErrorStyleOffset : colour == lcMarked ? kMarkedStyleOffset : 0;
    // Set before SetLine, because SetLine already scans the first token.
    scanner.SetRange(state);
    scanner.SetLine(std::string_view(text.constData(), static_cast<std::size_t>(lineEnd - lineStart)), line);
    // Every byte of the line, line break included, falls into some token, so the summed setStyling
    // lengths keep the styling position in step with lineStart.
    for (; !scanner.GetEol(); scanner.Next())
      setStyling(static_cast<int>(scanner.GetToken().size()), StyleOf(scanner.GetTokenKind()) + offset);
    state = scanner.GetRange();
    const long previous = ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line));
    // Stored one higher: kUnknownState 10 is kept as 11.
    ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(StoredState(state)));
    // Past the asked range only while the state handed on changes what was styled before; lines
    // never styled get their turn when the editor asks for them.
    if (line >= lastLine && (previous == StoredState(state) || lineEnd >= styledBefore)) break;
  }
}

}  // namespace kvt
