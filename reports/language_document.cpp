/*
 * Reads the language XML into an owned tree of TLanguageElement and answers lookups in it. parse
 * builds the tree while a stack points at the open elements. load adds file handling and a message
 * for the user. form and message walk root, FORMS, the window class, STRINGS and the entry,
 * matching names and IDs without regard to case. The destructor frees any depth without recursion.
 */
#include "reports/language_document.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace kvt {

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TLanguageElement::~TLanguageElement() {
  // Each element taken off the list hands its children over before it goes, so every destructor
  // called from here meets an element without children.
  std::vector<TLanguageElement> pending = std::move(children);
  while (!pending.empty()) {
    TLanguageElement last = std::move(pending.back());
    pending.pop_back();
    for (TLanguageElement& child : last.children) pending.push_back(std::move(child));
    // Clearing drops the moved-from children, so the destructor of last meets an empty vector.
    last.children.clear();
  }
}

bool TLanguageElement::hasAttribute(const QString& attributeName) const {
  for (const auto& [key, value] : attributes)
    if (SameName(key, attributeName)) return true;
  return false;
}

QString TLanguageElement::attribute(const QString& attributeName) const {
  for (const auto& [key, value] : attributes)
    if (SameName(key, attributeName)) return value;
  return {};
}

const TLanguageElement* TLanguageElement::child(const QString& elementName) const {
  for (const TLanguageElement& element : children)
    if (SameName(element.name, elementName)) return &element;
  return nullptr;
}

const TLanguageElement* TLanguageElement::childWithId(const QString& id) const {
  for (const TLanguageElement& element : children)
    if (element.hasAttribute("ID") && SameName(element.attribute("ID"), id)) return &element;
  return nullptr;
}

QString TLanguageDocument::parse(const QByteArray& xml) {
  // The old tree is dropped even when this parse fails.
  root_.reset();
  QXmlStreamReader reader(xml);
  // The open elements, innermost last; each points into its parent's children.
  std::vector<TLanguageElement*> open;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      // The check comes before the push, so at most kMaxDepth elements are open.
      if (open.size() >= std::size_t(kMaxDepth)) {
        reader.raiseError(QStringLiteral("Elements are nested deeper than %1 levels.").arg(kMaxDepth));
        break;
      }
      TLanguageElement element;
      element.name = reader.name().toString();
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        element.attributes.append({attribute.name().toString(), attribute.value().toString()});
      if (open.empty()) {
        root_ = std::make_unique<TLanguageElement>(std::move(element));
        open.push_back(root_.get());
      } else {
        open.back()->children.push_back(std::move(element));
        // push_back may move the parent's children, but only closed siblings move; each open
        // pointer lives in a vector that is not changed while that element is open.
        open.push_back(&open.back()->children.back());
      }
    } else if (token == QXmlStreamReader::EndElement) {
      open.pop_back();
    }
  }
  // The message carries the reader's position.
  if (reader.hasError())
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
  return {};
}

QString TLanguageDocument::load(const QString& fileName) {
  QFile file(fileName);
  // Only a file that is there is read: a translator's file removed or being saved keeps the
  // translation in use.
  if (!file.exists()) return {};
  QString error;
  if (!file.open(QIODevice::ReadOnly))
    error = file.errorString();
  else
    error = parse(file.readAll());
  if (error.isEmpty()) return {};
  // The message gives the native path, the reason and how to read the file again.
  return QStringLiteral("The language file \"%1\" cannot be used: %2\nCorrect the file or delete it, then press "
                        "Ctrl+F9 to read it again.")
      .arg(QDir::toNativeSeparators(fileName), error);
}

const TLanguageElement* TLanguageDocument::form(const QString& className) const {
  if (!root_) return nullptr;
  const TLanguageElement* forms = root_->child("FORMS");
  return forms ? forms->childWithId(className) : nullptr;
}

std::optional<QString> TLanguageDocument::message(const QString& className, const QString& name) const {
  const TLanguageElement* window = form(className);
  const TLanguageElement* strings = window ? window->child("STRINGS") : nullptr;
  const TLanguageElement* entry = strings ? strings->childWithId(name) : nullptr;
  // A missing VALUE gives nothing; an empty VALUE gives "".
  if (!entry || !entry->hasAttribute("VALUE")) return std::nullopt;
  return entry->attribute("VALUE");
}

}  // namespace kvt
