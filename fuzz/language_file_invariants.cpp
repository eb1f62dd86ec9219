// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the language file "config.lng", a file any translator edits.
// - parse() returns, never nesting deeper than TLanguageDocument::kMaxDepth, and the tree is freed
//   without recursion (a deep input would overflow the stack under AddressSanitizer);
// - a file read without error, written back as XML, reads as the same tree, unless a name cannot
//   be written back as it was read or the writer cannot carry a character of a value.
#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reports/language_document.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::TLanguageElement;
using kvt::fuzz::Fail;

// Depth of the tree, counted without recursion.
int DepthOf(const TLanguageElement& root) {
  int deepest = 0;
  std::vector<std::pair<const TLanguageElement*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [element, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const TLanguageElement& child : element->children) pending.push_back({&child, depth + 1});
  }
  return deepest;
}

// Adds name to the set; false when it was there already.
bool Insert(QSet<QString>& names, const QString& name) {
  const qsizetype before = names.size();
  names.insert(name);
  return names.size() != before;
}

// Namespace prefixes are dropped from names, so two attributes may end up with one name, which
// XML cannot write back.
bool HasRepeatedAttribute(const TLanguageElement& root) {
  std::vector<const TLanguageElement*> pending{&root};
  while (!pending.empty()) {
    const TLanguageElement* element = pending.back();
    pending.pop_back();
    QSet<QString> names;
    for (const auto& [name, value] : element->attributes)
      if (!Insert(names, name)) return true;
    for (const TLanguageElement& child : element->children) pending.push_back(&child);
  }
  return false;
}

// Whether every element and attribute name of the tree can be written back as it was read: the
// local part of a prefixed name need not be a name itself ("q:0" gives "0", "q:\uFFFF" gives a
// character that UTF-8 XML does not take in a name), and an attribute named "xmlns" would be read
// back as a declaration. The distinct names are written once, each attribute name on an element of
// its own (the reader's check for repeated attributes is slow on long lists), and read back: they
// must come back unchanged, without an error.
bool NamesWriteBack(const TLanguageElement& root) {
  QSet<QString> seenElements;
  QSet<QString> seenAttributes;
  QStringList elementNames;
  QStringList attributeNames;
  std::vector<const TLanguageElement*> pending{&root};
  while (!pending.empty()) {
    const TLanguageElement* element = pending.back();
    pending.pop_back();
    if (Insert(seenElements, element->name)) elementNames << element->name;
    for (const auto& [name, value] : element->attributes)
      if (Insert(seenAttributes, name)) attributeNames << name;
    for (const TLanguageElement& child : element->children) pending.push_back(&child);
  }
  QByteArray written;
  QXmlStreamWriter writer(&written);
  writer.writeStartElement(QStringLiteral("names"));
  for (const QString& name : attributeNames) {
    writer.writeEmptyElement(QStringLiteral("a"));
    writer.writeAttribute(name, QString());
  }
  for (const QString& name : elementNames) writer.writeEmptyElement(name);
  writer.writeEndElement();
  if (writer.hasError()) return false;

  QXmlStreamReader reader(written);
  QStringList readNames;
  bool inside = false;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    if (!inside) {
      inside = true;
    } else if (readNames.size() < attributeNames.size()) {
      const QXmlStreamAttributes attributes = reader.attributes();
      if (attributes.size() != 1) return false;
      readNames << attributes.front().name().toString();
    } else {
      readNames << reader.name().toString();
    }
  }
  return !reader.hasError() && readNames == attributeNames + elementNames;
}

void Write(QXmlStreamWriter& writer, const TLanguageElement& element) {
  writer.writeStartElement(element.name);
  for (const auto& [name, value] : element.attributes) writer.writeAttribute(name, value);
  for (const TLanguageElement& child : element.children) Write(writer, child);
  writer.writeEndElement();
}

bool Same(const TLanguageElement& a, const TLanguageElement& b) {
  if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (!Same(a.children[i], b.children[i])) return false;
  return true;
}

}  // namespace

namespace kvt::fuzz {

void CheckLanguageFile(std::string_view bytes) {
  kvt::TLanguageDocument document;
  const QString error = document.parse(ByteArray(bytes));
  if (!document.root()) return;
  const int depth = DepthOf(*document.root());
  if (depth > kvt::TLanguageDocument::kMaxDepth)
    Fail("a tree " + std::to_string(depth) + " levels deep was kept");
  if (!error.isEmpty() || HasRepeatedAttribute(*document.root()) || !NamesWriteBack(*document.root())) return;

  QByteArray written;
  QXmlStreamWriter writer(&written);
  writer.writeStartDocument();
  Write(writer, *document.root());
  writer.writeEndDocument();
  // The writer says so when a value holds a character XML cannot carry.
  if (writer.hasError()) return;
  kvt::TLanguageDocument again;
  const QString againError = again.parse(written);
  if (!againError.isEmpty()) Fail("the tree written back does not read: " + againError + "\n" + QString::fromUtf8(written));
  if (!again.root() || !Same(*document.root(), *again.root()))
    Fail("the tree written back reads differently:\n" + QString::fromUtf8(written));
}

}  // namespace kvt::fuzz
