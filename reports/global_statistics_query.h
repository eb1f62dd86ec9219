#pragma once

#include <QDate>
#include <QStringList>

#include "reports/report_query.h"
#include "reports/statistics_texts.h"

namespace kvt {

// The global statistics: SMTP sessions per time slot and result code on the smtp table, with
// the common filters only. Week and month slots carry their year (keys yyyyww and yyyymm), so
// the same week or month of two years are two rows. Plain data: any thread.
class TGlobalStatisticsQuery : public TReportQuery {
 public:
  explicit TGlobalStatisticsQuery(TSQLSyntax syntax);

  // The slot expression of the dialect.
  QString SlotExpression() const;
  // The same slot of a day column and an hour number (0-23) expression.
  QString SlotExpression(const QString& day, const QString& hour) const;
  // SELECT ... FROM smtp <WHERE>GROUP BY <slot> (no ORDER BY).
  QString Statement() const;

  // The result codes counted per slot, in the statement's column order.
  static const QStringList& CountedCodes();
  // The columns the window shows, in order (Tempo ... MailSize).
  static const QStringList& GridColumns();
  // The measures drawn as chart series, in order (Processed ... MailSize).
  static const QStringList& SeriesColumns();

  TGroupBy groupBy = TGroupBy::Hour;
  // MSAccess only: the year the Part's week count starts from (the year the query runs).
  int currentYear = QDate::currentDate().year();
};

// The share of a code cell in percent of Processed, rounded to the nearest integer (a half to
// the even neighbour); -1 without sessions (Processed 0).
int CodeShare(double value, double processed);
// Whether a cell of that share is highlighted at the threshold (0..100).
inline bool IsHighlighted(int share, int threshold) { return share > threshold; }
// The cell text: "#" without a share, else "<share> %" in percentage mode; the count otherwise.
QString CodeCellText(double value, double processed, bool percentage);

}  // namespace kvt
