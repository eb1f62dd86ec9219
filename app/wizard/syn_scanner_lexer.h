#pragma once

#include <Qsci/qscilexercustom.h>
#include <functional>

#include "app/wizard/syn_scanner.h"

namespace kvt {

// A QScintilla lexer over TSynScanner: one style per attribute, the line state kept in the
// editor's line states. Lines may be drawn in special colours (error lines white on red, marked
// lines white on blue) through a second and third set of styles. User-interface thread only.
class TSynScannerLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  // The attributes, by style number.
  enum TStyle { stComment, stIdentifier, stKey, stNumber, stFloat, stHexNumber, stCharacter, stString, stSymbol,
                stSpace, kAttributeCount };
  enum TLineColour { lcOwn, lcError, lcMarked };
  // Styles 32-39 are the editor's own, so the special sets sit around them.
  static constexpr int kErrorStyleOffset = 16;
  static constexpr int kMarkedStyleOffset = 48;

  using TLineColours = std::function<TLineColour(int line)>;  // line counted from 0

  TSynScannerLexer(const TSynScannerTables& tables, QObject* parent);

  static int StyleOf(TSynTokenKind kind);
  static TLineColour LineColourOfStyle(int style);
  // The attribute names: "Comment", "Identifier", "Reserved word", ...
  QString description(int style) const override;
  void styleText(int start, int end) override;
  const char* wordCharacters() const override { return TSynScanner::WordCharacters(); }
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  bool defaultEolFill(int style) const override;

  // The style of the editor's default-attribute query by index, or -1 when there is none.
  virtual int DefaultAttribute(int index) const;

  // Sets one attribute's look for all three colour sets (the special sets keep their colours).
  void setAttribute(TStyle style, const QColor& foreground, const QColor& background, bool bold);
  void setLineColours(TLineColours lineColours) { lineColours_ = std::move(lineColours); }
  // Styles the lines again, for example after their special colours changed.
  void restyleLines(int firstLine, int lastLine);

 private:
  const TSynScannerTables& tables_;
  TLineColours lineColours_;
};

}  // namespace kvt
