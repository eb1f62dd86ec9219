// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the text line splitters, which must agree on where lines end (CR LF, LF and a
// lone CR; a final line break adds no empty line): AnsiTextLines (the installation's text files,
// the query lists), SplitConfigLines (kvtimp's configuration, after a UTF-8 byte-order mark),
// ConfigurationLines (the wizard), SplitLogLines (logs; control bytes read as "?") and the log
// viewer's TLogLineIndex over a file (also its line offsets).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <algorithm>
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

QString FromString(const std::string& line) { return QString::fromLatin1(line.data(), qsizetype(line.size())); }

QString ControlsAsQuestionMarks(QString line) {
  for (QChar& c : line)
    if (c.unicode() < 0x20) c = QLatin1Char('?');
  return line;
}

// The lines a splitter gave against those of AnsiTextLines, line by line (no copies of the lists:
// a file of line ends alone has as many lines as bytes); the failure names the first difference.
// expectedAs: what the splitter makes of a line of AnsiTextLines.
template <typename TLines, typename TAsText>
void Expect(const TLines& got, const QStringList& expected, const char* splitter, TAsText asText,
            QString (*expectedAs)(QString) = [](QString line) { return line; }) {
  const qsizetype count = qsizetype(got.size());
  for (qsizetype i = 0; i < std::min(count, expected.size()); ++i) {
    const QString line = asText(got[std::size_t(i)]);
    const QString wanted = expectedAs(expected[i]);
    if (line != wanted)
      Fail(QStringLiteral("%1 gives \"%2\" as line %3, AnsiTextLines \"%4\"")
               .arg(QLatin1String(splitter), line)
               .arg(i)
               .arg(wanted));
  }
  if (count != expected.size())
    Fail(QStringLiteral("%1 gives %2 lines, AnsiTextLines %3").arg(QLatin1String(splitter)).arg(count).arg(expected.size()));
}

}  // namespace

namespace kvt::fuzz {

void CheckTextLines(std::string_view bytes) {
  const QByteArray content = ByteArray(bytes);
  const QStringList lines = kvt::AnsiTextLines(content);
  const auto same = [](const QString& line) { return line; };

  Expect(kvt::ConfigurationLines(QString::fromLatin1(content)), lines, "ConfigurationLines", same);
  Expect(kvt::SplitLogLines(bytes), lines, "SplitLogLines", FromString, ControlsAsQuestionMarks);
  const bool byteOrderMark = content.startsWith("\xEF\xBB\xBF");
  Expect(kvt::SplitConfigLines(std::string(bytes)), byteOrderMark ? kvt::AnsiTextLines(content.mid(3)) : lines,
         "SplitConfigLines", FromString);

  const QString file = kvt::fuzz::WriteScratchFile(QStringLiteral("lines.log"), content);
  kvt::TLogLineIndex index(file);
  index.WaitFinished();
  if (index.LineCount() != lines.size())
    Fail(QStringLiteral("TLogLineIndex counts %1 lines, AnsiTextLines %2").arg(index.LineCount()).arg(lines.size()));
  // Read a stretch at a time, as the viewer does: each call opens the file.
  constexpr int kStretch = 4096;
  for (qsizetype first = 0; first < lines.size(); first += kStretch) {
    const std::vector<QByteArray> stretch = index.Lines(first, kStretch);
    const qsizetype expected = std::min<qsizetype>(kStretch, lines.size() - first);
    if (qsizetype(stretch.size()) != expected)
      Fail(QStringLiteral("TLogLineIndex gives %1 lines from line %2, AnsiTextLines %3")
               .arg(stretch.size())
               .arg(first)
               .arg(expected));
    for (qsizetype i = 0; i < expected; ++i)
      if (QString::fromLatin1(stretch[std::size_t(i)]) != lines[first + i])
        Fail(QStringLiteral("TLogLineIndex gives \"%1\" as line %2, AnsiTextLines \"%3\"")
                 .arg(QString::fromLatin1(stretch[std::size_t(i)]))
                 .arg(first + i)
                 .arg(lines[first + i]));
  }
  // Each line starts after the one before and its line end.
  std::vector<std::int64_t> starts;
  for (qsizetype at = 0; at < content.size();) {
    starts.push_back(at);
    while (at < content.size() && content[at] != '\r' && content[at] != '\n') ++at;
    if (at < content.size()) at += content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n' ? 2 : 1;
  }
  // Each look-up opens the file: a bounded sample of lines, those around some of the index's
  // checkpoints among them, so that a file of a million lines costs what one of a thousand does.
  const std::size_t stride = std::size_t(kvt::TLogLineIndex::kStride);
  const std::size_t strideStep = std::max<std::size_t>(1, starts.size() / stride / 64);
  const std::size_t lineStep = std::max<std::size_t>(37, starts.size() / 256);
  const auto sampled = [&](std::size_t i) {
    const std::size_t inStride = i % stride;
    const bool nearCheckpoint = inStride <= 1 || inStride + 1 == stride;
    return i < 16 || i + 1 == starts.size() || i % lineStep == 0 ||
           (nearCheckpoint && ((i + 1) / stride) % strideStep == 0);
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
