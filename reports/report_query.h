#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/log_types.h"
#include "reports/where_strings.h"

namespace kvt {

// The filters every report window shares, as plain values: the window copies its controls here.
struct TBaseFilter {
  enum class TSessionType { All, Server, Client };

  bool fromChecked = true;
  QDate from;
  bool toChecked = false;
  QDate to;           // the to-day is included
  QString ip;         // as typed, not trimmed; "*" matches any text
  QString server;     // empty for "(All)"
  TSessionType sessionType = TSessionType::All;
};

// What a report window computes without widgets: its conditions, its statements. Each report
// derives from it, adds its own filter values and overrides AddConditions (calling the base
// first). Values typed by the user reach the SQL as literals escaped for the dialect.
// Plain data: any thread, one at a time.
class TReportQuery {
 public:
  TReportQuery(TSQLSyntax syntax, QString fieldPrefix, QString tableName);
  virtual ~TReportQuery() = default;

  TSQLSyntax syntax() const { return syntax_; }
  const QString& FieldPrefix() const { return fieldPrefix_; }
  const QString& TableName() const { return tableName_; }

  // The common conditions in their order: from-day, day after the to-day, IP, server, session.
  virtual void AddConditions(TWHEREStrings& where) const;
  // "" or "WHERE c1 AND c2 ...".
  QString BuildWhere() const;

  // First and last day of the table: "SELECT Min(<p>_Date),Max(<p>_Date) FROM <table>" (SQLite:
  // each in a subquery of its own, which its index answers at once).
  QString DateRangeStatement() const;
  // The sender IPs of the pick list.
  QString IPListStatement() const;

  // text as a string literal of the dialect.
  QString Quoted(const QString& text) const;
  // The day as a date literal of the dialect ('2007-01-31', #01-31-2007#, '31/01/2007').
  QString DateText(const QDate& day) const;

  TBaseFilter base;

 private:
  TSQLSyntax syntax_;
  QString fieldPrefix_;
  QString tableName_;
};

// "<column> IN('c1','c2')" of the checked codes in list order; "" when none is checked (then
// every code passes).
QString CodeCondition(const QString& column, const QStringList& checkedCodes, TSQLSyntax syntax);

// The client-side sort toggle of the report grids: the field when the current sort differs from
// it, else the field with " DESC" (so ascending, descending, ascending ...).
QString NextSortText(const QString& currentSort, const QString& field);
// The statement with " ORDER BY <sort>" appended (nothing for an empty sort); a final ORDER BY of
// the statement itself is replaced.
QString SortedStatement(const QString& statement, const QString& sort);

}  // namespace kvt
