#pragma once

#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/log_types.h"
#include "importer/report_layout.h"

namespace kvt {

// Bits of TxmlField::Options: what is appended after a column's value.
constexpr std::uint8_t kFieldOptionSMTPResultDecode = 1;
constexpr std::uint8_t kFieldOptionPOP3ResultDecode = 2;
constexpr std::uint8_t kFieldOptionReverseHostName = 4;

// The widest column a FIELD may ask for. A wider WIDTH fails its report with an error line
// rather than being narrowed: the author sees the mistake, and the other reports still build.
constexpr std::int32_t kMaxFieldWidth = 1000;

// One column of a report.
struct TxmlField {
  QString Caption;
  QString Format;
  std::int32_t Width = 10;
  std::uint8_t Align = raLeft;
  std::uint8_t Options = 0;
};
using TxmlFieldList = std::vector<TxmlField>;

// A FIELD or SQL element of a report as written. Attributes are checked only when the report is
// produced, so a bad one fails that report alone.
struct TReportChild {
  enum TKind { Field, Sql };
  TKind kind = Field;
  int position = 0;  // among all child elements of the report, from 0
  QMap<QString, QString> attributes;
};

struct TReportDefinition {
  QString title = QStringLiteral("**TITOLO**");
  QString description;
  std::vector<TReportChild> children;
};

// The reports of "reports.xml", per log type (index TLogType), in document order.
struct TReportDefinitions {
  std::array<std::vector<TReportDefinition>, kLogTypeCount> sections;
};

// Reads the sections "SMTPReports", "POP3Reports", "ASReports" and "AVReports" under the root
// element. Throws TError naming the file when it is missing, unreadable or not well-formed XML.
TReportDefinitions LoadReportDefinitions(const QString& fileName);
TReportDefinitions ParseReportDefinitions(const QByteArray& xml, const QString& fileName);

// The column of a FIELD element. Throws the integer conversion error of WIDTH, TError for a
// WIDTH above kMaxFieldWidth, and
// TError "Invalid value \"<VALUE>\"." for an ALIGN other than LEFT, RIGHT or CENTER.
TxmlField FieldFromChild(const TReportChild& child);

// True when the SQL element's SYNTAXES text names the syntax ("MYSQL", "MSACCESS",
// "MSSQLSERVER", "SQLITE"; compared upper-cased, as a substring).
bool SqlAppliesTo(const QString& syntaxes, TSQLSyntax syntax);

// Walks the children in order: each FIELD adds a column, each SQL element that applies to syntax
// replaces queryText (the text carries over between the reports of one run). Throws at the first
// invalid FIELD; the SQL elements before it have already set queryText.
TxmlFieldList WalkReportChildren(const TReportDefinition& report, TSQLSyntax syntax, QString& queryText);

}  // namespace kvt
