// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the language file "config.lng", a file any translator edits.
// - parse() returns, never nesting deeper than TLanguageDocument::kMaxDepth, and the tree is freed
//   without recursion (a deep input would overflow the stack under AddressSanitizer);
// - a file read without error, written back as XML, reads as the same tree.
#include <QByteArray>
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

// Namespace prefixes are dropped from names, so two attributes may end up with one name, which
// XML cannot write back.
bool HasRepeatedAttribute(const TLanguageElement& element) {
  for (qsizetype i = 0; i < element.attributes.size(); ++i)
    for (qsizetype j = i + 1; j < element.attributes.size(); ++j)
      if (element.attributes[i].first == element.attributes[j].first) return true;
  for (const TLanguageElement& child : element.children)
    if (HasRepeatedAttribute(child)) return true;
  return false;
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
  if (!error.isEmpty() || HasRepeatedAttribute(*document.root())) return;

  QByteArray written;
  QXmlStreamWriter writer(&written);
  writer.writeStartDocument();
  Write(writer, *document.root());
  writer.writeEndDocument();
  kvt::TLanguageDocument again;
  const QString againError = again.parse(written);
  if (!againError.isEmpty()) Fail("the tree written back does not read: " + againError + "\n" + QString::fromUtf8(written));
  if (!again.root() || !Same(*document.root(), *again.root()))
    Fail("the tree written back reads differently:\n" + QString::fromUtf8(written));
}

}  // namespace kvt::fuzz
