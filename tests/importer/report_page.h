#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kvt::testing {

// One report of a statistics page: its lines from the "<HR>" before its title to the next one.
struct TPageReport {
  QString title;
  QStringList lines;

  // "<HR>", title, "<HR>", description, header, rows, two empty lines: a report that failed has
  // its error message in place of the empty lines.
  bool EndedNormally() const {
    return lines.size() >= 7 && lines[lines.size() - 1].isEmpty() && lines[lines.size() - 2].isEmpty();
  }
  qsizetype DataRows() const { return lines.size() - 7; }
};

// The reports of a page's lines. Header-only, for the SQLite and the MariaDB tests alike.
inline std::vector<TPageReport> PageReports(const QStringList& page) {
  std::vector<TPageReport> reports;
  for (qsizetype i = 0; i < page.size(); ++i) {
    const bool startsReport = page[i] == "<HR>" && i + 1 < page.size() && page[i + 1].startsWith("<H2>");
    if (startsReport) {
      reports.push_back({page[i + 1].mid(4).chopped(5), {}});
    } else if (page[i] == "</pre></body></html>") {
      break;
    }
    if (!reports.empty()) reports.back().lines << page[i];
  }
  return reports;
}

}  // namespace kvt::testing
