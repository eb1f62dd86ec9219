#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/connection.h"
#include "reports/report_query.h"
#include "reports/summary_statements.h"

namespace kvt {

// Which days of a report's range the summary tables do not hold exactly: none built (no mark),
// smtp rows added outside KVT (above the mark), days changed outside KVT (marked dirty).
struct TSummaryState {
  // Days read raw in one statement with the summaries of the others at most: their list goes
  // into the statement.
  static constexpr qsizetype kRawDaysAtMost = 1000;

  bool built = false;
  bool replaced = false;    // the mark is above the highest key: smtp emptied or replaced without triggers
  bool incomplete = false;  // a summary table (or, on SQLite, a trigger on smtp) is missing
  QList<QDate> unsummarized;  // ascending
  // Dirty day values that are no date, as stored ('', '30.11.2024', '0000-00-00'): their rows are
  // read raw whatever the range (the raw statement's own conditions pick them or not).
  QStringList unreadable;
  int undated = 0;            // rows without a day (above the mark), or a day value none can name
  // First days of the sealed months wholly inside the range, ascending; a later day of a month
  // stands for the month sealed up to that day (its days up to it inside the range).
  QList<QDate> sealed;
  // The summaries hold every day of the range.
  bool Complete() const { return Usable() && unsummarized.isEmpty() && unreadable.isEmpty(); }
  // The summaries answer, the unsummarized days read from the log rows beside them.
  bool Usable() const {
    return built && !replaced && !incomplete && undated == 0 &&
           unsummarized.size() + unreadable.size() <= kRawDaysAtMost;
  }
};

// The statement a statistics answer runs and what the window or kvtreport says about it.
struct TStatisticsRoute {
  QString statement;
  QString statusText;  // "" when the summaries answered or could not have (a filter needs the rows)
  bool fromSummaries = false;
};

// The two cheap reads that decide whether the summaries can answer a report over its date range
// (the report's day filters only). Plain data: any thread.
class TSummaryCheck {
 public:
  explicit TSummaryCheck(const TReportQuery& query);

  // The highest smtp key the summaries account for (no row: never built), the highest key and the
  // summary tables there (SummaryCheckSql). Fails on a database made before the summaries
  // existed: then nothing is built either.
  QString MarkStatement() const;
  // The days not summarized: rows above lastAI and dirty days (State keeps the range's).
  QString DaysStatement(const QVariant& lastAI) const;
  // The sealed months (db/summary_months.h) and the month sealed up to a day (second column 1);
  // fails on tables made before them: then none is sealed.
  static QString SealedStatement();
  // The state of the range from the results (mark without a row: not built).
  TSummaryState State(const TQueryResult& mark, const TQueryResult& days, const TQueryResult& sealed = {}) const;
  bool InRange(const QDate& day) const;

 private:
  TSQLSyntax syntax_;
  TBaseFilter dates_;
};

// The summary statement when the state allows it, else the raw one with a text that names the
// days (or counts them) and how to rebuild. summary "" (a filter needs the rows): raw, no text.
// withMonths: the summary statement over the state's sealed months (summary without any) and the
// days to read raw; with it, unsummarized days are read from the log rows beside the summaries
// of the others, and the text names them.
TStatisticsRoute ChooseRoute(const QString& raw, const QString& summary, const TSummaryState& state,
                             const TSummaryStatementBuilder& withMonths = {});
QString SummariesNotUsedText(const TSummaryState& state);
QString DaysReadRawText(const TSummaryState& state);

// The whole decision on an open connection, waiting for it (kvtreport). forceRaw: the raw
// statement without a check or text.
TStatisticsRoute RouteOn(Connection& db, const TReportQuery& query, const QString& raw, const QString& summary,
                         bool forceRaw = false);
// The check's reads on an open connection, waiting for them; a database without the summary
// tables is one never summarized.
TSummaryState SummaryStateOn(Connection& db, const TSummaryCheck& check);

// The user window's domain lists cover every day, so their check does too.
TSummaryCheck DomainListCheck(TSQLSyntax syntax);
// The list of direction from the summaries when state allows it, else the raw statement.
TStatisticsRoute ChooseDomainListRoute(TSQLSyntax syntax, TKeyStatisticsQuery::TDirection direction,
                                       const TSummaryState& state);

}  // namespace kvt
