#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvt::testing {

// Golden files: a whole run's output as text, compared with tests/expected/<name>.txt. With
// KVT_UPDATE_GOLDEN=1 in the environment the expected file is rewritten instead
// (scripts/update-golden), for when a change of the output is intended.
inline bool UpdatingGoldenFiles() { return qEnvironmentVariable("KVT_UPDATE_GOLDEN") == QLatin1String("1"); }

inline std::string ExpectedFileOf(const std::string& name) {
  return std::string(KVT_SOURCE_DIR) + "/tests/expected/" + name + ".txt";
}

// Where a run's text is left for inspection (inside the build folder).
inline std::string ActualFileOf(const std::string& name) {
  return std::string(KVT_BINARY_DIR) + "/tests/golden/" + name + ".txt";
}

inline void WriteTextFile(const std::string& fileName, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool ReadTextFile(const std::string& fileName, std::string& text) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

// The differences between two texts as unified-diff hunks with three lines of context, at most
// maxLines lines shown. Lines are matched by a longest common subsequence after the common head
// and tail are set aside; a middle too large for that is shown as one changed stretch.
inline std::string DiffExcerpt(const std::string& expected, const std::string& actual, int maxLines = 80) {
  const QStringList a = QString::fromStdString(expected).split('\n');
  const QStringList b = QString::fromStdString(actual).split('\n');
  qsizetype head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  qsizetype tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;

  // The edit script of the middle: ' ' kept, '-' only in a, '+' only in b; with line indexes.
  struct TEdit {
    char kind;
    qsizetype aLine;
    qsizetype bLine;
  };
  std::vector<TEdit> edits;
  for (qsizetype i = 0; i < head; ++i) edits.push_back({' ', i, i});
  const qsizetype n = a.size() - head - tail;
  const qsizetype m = b.size() - head - tail;
  if (n * m <= 4000000) {
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
      for (qsizetype j = m - 1; j >= 0; --j)
        common[i][j] = a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1
                                                  : std::max(common[i + 1][j], common[i][j + 1]);
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[head + i] == b[head + j]) {
        edits.push_back({' ', head + i++, head + j++});
      } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
        edits.push_back({'-', head + i++, head + j});
      } else {
        edits.push_back({'+', head + i, head + j++});
      }
    }
  } else {
    for (qsizetype i = 0; i < n; ++i) edits.push_back({'-', head + i, head});
    for (qsizetype j = 0; j < m; ++j) edits.push_back({'+', head + n, head + j});
  }
  for (qsizetype k = 0; k < tail; ++k) edits.push_back({' ', a.size() - tail + k, b.size() - tail + k});

  // Hunks: every change with three lines of context around it, touching ones merged.
  constexpr qsizetype kContext = 3;
  std::vector<bool> shown(edits.size(), false);
  for (qsizetype e = 0; e < qsizetype(edits.size()); ++e) {
    if (edits[e].kind == ' ') continue;
    for (qsizetype k = std::max<qsizetype>(0, e - kContext);
         k <= std::min<qsizetype>(qsizetype(edits.size()) - 1, e + kContext); ++k)
      shown[k] = true;
  }
  QStringList lines = {QStringLiteral("--- expected"), QStringLiteral("+++ actual")};
  for (qsizetype e = 0; e < qsizetype(edits.size());) {
    if (!shown[e]) {
      ++e;
      continue;
    }
    qsizetype end = e;
    while (end < qsizetype(edits.size()) && shown[end]) ++end;
    qsizetype aCount = 0, bCount = 0;
    for (qsizetype k = e; k < end; ++k) {
      aCount += edits[k].kind != '+';
      bCount += edits[k].kind != '-';
    }
    lines << QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                 .arg(edits[e].aLine + 1)
                 .arg(aCount)
                 .arg(edits[e].bLine + 1)
                 .arg(bCount);
    for (qsizetype k = e; k < end; ++k)
      lines << QChar::fromLatin1(edits[k].kind) +
                   (edits[k].kind == '+' ? b[edits[k].bLine] : a[edits[k].aLine]);
    e = end;
  }
  QString text = QStringList(lines.mid(0, maxLines)).join('\n');
  if (lines.size() > maxLines)
    text += QStringLiteral("\n... %1 more lines of the diff").arg(lines.size() - maxLines);
  return text.toStdString();
}

}  // namespace kvt::testing
