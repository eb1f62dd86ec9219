#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/date_time.h"
#include "importer/host_name_lookup.h"
#include "importer/report_definition.h"

namespace kvt {

class Connection;

// The most rows one report shows; a line after them says that the report was cut. With the
// widest columns (kMaxFieldWidth) a bad definition still cannot make a page of gigabytes.
constexpr std::size_t kMaxReportRows = 10000;
// The largest page, in characters (one byte each in the file). Rows alone cannot bound it: 50
// columns of the widest kind over kMaxReportRows rows still make 500 MB. A report that would
// pass it is cut with a line that says so, and the reports after it show only that line.
constexpr qsizetype kMaxReportPageChars = qsizetype(32) << 20;

// Turns report definitions into the lines of the statistics page, running each report's query
// on the connection in its dialect. A failing report writes its error into the page and the next
// one follows. Prints its progress. Main thread only; one Build per object, since the query text
// carries over from one report to the next.
class TReportBuilder {
 public:
  TReportBuilder(Connection& connection, THostNameLookup lookup,
                 qsizetype maxPageChars = kMaxReportPageChars);

  // logTypes: bits 1 SMTP, 2 POP3, 4 anti-spam, 8 anti-virus, produced in that order.
  QStringList Build(const TReportDefinitions& definitions, int logTypes, TDay today);

 private:
  void addReport(const TReportDefinition& report);
  // Adds a line, counting the page's size.
  void add(const QString& line);
  QString pageFullLine() const;
  QString rowLine(const QVariantList& row, const TxmlFieldList& fields);
  QString optionText(std::uint8_t options, const QString& value);

  Connection& connection_;
  THostNameLookup lookup_;
  QString queryText_;
  QStringList lines_;
  qsizetype maxPageChars_;
  qsizetype pageChars_ = 0;
  bool pageFull_ = false;
};

// A column value as text: dates "yyyy-mm-dd", times "hh:nn:ss", NULL empty.
QString FieldText(const QVariant& value);
// A column value read as an integer (NULL is 0, a fraction is rounded). Throws TError for a text
// that is not a number.
std::int64_t FieldAsInteger(const QVariant& value);

}  // namespace kvt
