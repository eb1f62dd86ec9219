// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the text line splitters, which must agree on where lines end (CR LF, LF and a
// lone CR; a final line break adds no empty line): AnsiTextLines (the installation's text files,
// the query lists), SplitConfigLines (kvtimp's configuration, after a UTF-8 byte-order mark),
// ConfigurationLines (the wizard), SplitLogLines (logs; control bytes read as "?") and the log
// viewer's TLogLineIndex over a file (also its line offsets).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/ansi_text_lines.h"
#include "app/viewer/log_line_index.h"
#include "app/wizard/importer_configuration.h"
#include "core/line_reader.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"
#include "importer/config_file.h"

namespace {

using kvt::fuzz::Fail;
using kvt::fuzz::Shown;

QStringList FromStrings(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromLatin1(line.data(), qsizetype(line.size()));
  return list;
}

QStringList ControlsAsQuestionMarks(QStringList lines) {
  for (QString& line : lines)
    for (QChar& c : line)
      if (c.unicode() < 0x20) c = QLatin1Char('?');
  return lines;
}

void Expect(const QStringList& got, const QStringList& expected, const char* splitter) {
  if (got != expected)
    Fail(QStringLiteral("%1 gives %2\nAnsiTextLines %3").arg(QLatin1String(splitter), Shown(got), Shown(expected)));
}

}  // namespace

namespace kvt::fuzz {

void CheckTextLines(std::string_view bytes) {
  const QByteArray content = ByteArray(bytes);
  const QStringList lines = kvt::AnsiTextLines(content);

  Expect(kvt::ConfigurationLines(QString::fromLatin1(content)), lines, "ConfigurationLines");
  Expect(FromStrings(kvt::SplitLogLines(bytes)), ControlsAsQuestionMarks(lines), "SplitLogLines");
  const bool byteOrderMark = content.startsWith("\xEF\xBB\xBF");
  Expect(FromStrings(kvt::SplitConfigLines(std::string(bytes))),
         byteOrderMark ? kvt::AnsiTextLines(content.mid(3)) : lines, "SplitConfigLines");

  const QString file = kvt::fuzz::WriteScratchFile(QStringLiteral("lines.log"), content);
  kvt::TLogLineIndex index(file);
  index.WaitFinished();
  if (index.LineCount() != lines.size())
    Fail(QStringLiteral("TLogLineIndex counts %1 lines, AnsiTextLines %2").arg(index.LineCount()).arg(lines.size()));
  QStringList indexed;
  for (const QByteArray& line : index.Lines(0, int(lines.size()) + 1)) indexed << QString::fromLatin1(line);
  Expect(indexed, lines, "TLogLineIndex");
  // Each line starts after the one before and its line end.
  std::vector<std::int64_t> starts;
  for (qsizetype at = 0; at < content.size();) {
    starts.push_back(at);
    while (at < content.size() && content[at] != '\r' && content[at] != '\n') ++at;
    if (at < content.size()) at += content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n' ? 2 : 1;
  }
  // Each look-up opens the file: a sample of lines, those around the index's checkpoints among them.
  const auto sampled = [&starts](std::size_t i) {
    const std::size_t inStride = i % std::size_t(kvt::TLogLineIndex::kStride);
    return i < 16 || i + 1 == starts.size() || i % 37 == 0 || inStride <= 1 ||
           inStride + 1 == std::size_t(kvt::TLogLineIndex::kStride);
  };
  for (std::size_t i = 0; i < starts.size(); ++i)
    if (sampled(i) &&
        (index.OffsetOfLine(std::int64_t(i)) != starts[i] || index.LineOfOffset(starts[i]) != std::int64_t(i)))
      Fail(QStringLiteral("line %1 starts at %2; TLogLineIndex says %3, and that offset is in line %4")
               .arg(i)
               .arg(starts[i])
               .arg(index.OffsetOfLine(std::int64_t(i)))
               .arg(index.LineOfOffset(starts[i])));
}

}  // namespace kvt::fuzz
