#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kvt {

// One element of the language file: its name, its attributes in document order, its children.
struct TLanguageElement {
  TLanguageElement() = default;
  TLanguageElement(const TLanguageElement&) = default;
  TLanguageElement(TLanguageElement&&) noexcept = default;
  TLanguageElement& operator=(const TLanguageElement&) = default;
  TLanguageElement& operator=(TLanguageElement&&) noexcept = default;
  // Frees the subtree with a loop: a file may nest deeper than the stack allows recursion.
  ~TLanguageElement();

  QString name;
  QList<QPair<QString, QString>> attributes;
  std::vector<TLanguageElement> children;

  // Names are matched without regard to letter case.
  bool hasAttribute(const QString& attributeName) const;
  QString attribute(const QString& attributeName) const;  // "" when absent
  // The first child with that element name.
  const TLanguageElement* child(const QString& elementName) const;
  // The first child whose ID attribute equals id (letter case ignored).
  const TLanguageElement* childWithId(const QString& id) const;
};

// The parsed "config.lng": FORMS holds one element per window class, each with one element per
// control or menu item and a STRINGS element of messages. Empty when no file was read.
class TLanguageDocument {
 public:
  // Real files nest four levels; deeper nesting is a damaged file.
  static constexpr int kMaxDepth = 256;

  // Replaces the contents with the parsed text. On a syntax error, or at an element nested deeper
  // than kMaxDepth, the elements read so far are kept and the parser's message is returned; ""
  // on success.
  QString parse(const QByteArray& xml);
  // parse() of a file. A missing file is no error and leaves the document as it was; a file that
  // cannot be read leaves it too. The message of a file that cannot be read or parsed names the
  // file and what to do about it.
  QString load(const QString& fileName);
  void clear() { root_.reset(); }
  bool isEmpty() const { return !root_; }
  // The document element; null when empty.
  const TLanguageElement* root() const { return root_.get(); }

  // The element of a window class under FORMS, or null.
  const TLanguageElement* form(const QString& className) const;
  // The VALUE of a message under a window class's STRINGS; nothing when the file has none.
  std::optional<QString> message(const QString& className, const QString& name) const;

 private:
  std::unique_ptr<TLanguageElement> root_;
};

}  // namespace kvt
