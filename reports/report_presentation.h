#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "reports/statistics_texts.h"

namespace kvt {

class TLanguageDocument;

// How a report column's values are written.
enum class TColumnKind { Text, Name, Count, Size, Duration, Day, Time, Slot, Log };

// One shown column of a report: its result field, its built-in title, how its values are
// written, whether the totals row sums it and its width in the window (0: the grid's default).
struct TPresentedColumn {
  QString field;
  QString title;
  TColumnKind kind = TColumnKind::Text;
  bool summed = false;
  int width = 0;
  // Size columns: the bytes of one unit (1024 for kB, 1048576 for MB).
  long long unitBytes = 1024;
};

enum class TReport { Global, Duration, DomainStatistics, UserStatistics, IPStatistics, SMTPSearch, POP3Search, Tuning };

// What a report shows, read by its window and by kvtreport alike: the columns in grid order,
// the result fields never shown, and the totals row. Titles are the built-in English ones until
// Localized gives those of the language file. Plain data: any thread.
struct TReportPresentation {
  QString windowClass;  // the window's element in the language file
  QString grid;         // its grid's element
  std::vector<TPresentedColumn> columns;
  QStringList hidden;
  bool totalsRow = false;
  QString totalsLabel;     // the first cell of the totals row
  QString totalsLabelKey;  // its message key; "" when the window does not translate it
  bool wholeSizeTotals = false;  // size totals without decimals

  int indexOf(const QString& field) const;
  const TPresentedColumn* column(const QString& field) const;
  // The titles and the totals label in the document's words: a grid column's title is the
  // caption of the grid's "Fields" entry whose ID is the column's position; the global
  // statistics' slot column takes its slot's message (sHour, sDay, sWeek, sMonth).
  TReportPresentation Localized(const TLanguageDocument& document, TGroupBy slot = TGroupBy::Day) const;
};

const TReportPresentation& ReportPresentation(TReport report);
// The global statistics' first title for a slot: "Hour", "Day", "Week", "Month".
QString SlotTitle(TGroupBy slot);
QString SlotTitleKey(TGroupBy slot);

// A value as the window shows it: counts "##,##0", sizes "##,##0.00" from their exact decimal,
// durations as hh:mm:ss, names with "N/A" and "<>", days dd/mm/yyyy, slots as SlotText.
QString DisplayText(const TPresentedColumn& column, const QVariant& value, TGroupBy slot = TGroupBy::Day);
// A value for csv and json: counts as integers, sizes with two decimals and ".", durations in
// whole seconds, days yyyy-mm-dd, hours "yyyy-mm-dd hh:nn:ss"; NULL as "".
QString PlainText(const TPresentedColumn& column, const QVariant& value, TGroupBy slot = TGroupBy::Day);

// The totals row's texts, one per shown column ("" where none): the label first, counts and
// durations summed as whole numbers, kB sizes from their exact bytes, other sizes from the
// exact sum of their values. value(row, column) gives a row's value of a shown column.
QStringList TotalsRowTexts(const TReportPresentation& presentation, int rowCount,
                           const std::function<QVariant(int row, int column)>& value);

}  // namespace kvt
