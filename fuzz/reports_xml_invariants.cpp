// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: "reports.xml", the report definitions an administrator writes for kvtimp.
// - ParseReportDefinitions gives the sections or throws TError naming the file;
// - for every report and SQL syntax, WalkReportChildren gives at most one column per FIELD or
//   throws TError; each column is at most kMaxFieldWidth wide, has a known alignment, and lays
//   out a value in exactly its width;
// - a column's number mask formats any value into a text bounded by the mask's length.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <limits>
#include <string>

#include "core/kvt_error.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"
#include "importer/report_definition.h"
#include "importer/report_layout.h"

namespace {

using kvt::fuzz::Fail;

const QString kFileName = QStringLiteral("reports.xml");

void CheckColumn(const kvt::TxmlField& field) {
  if (field.Width > kvt::kMaxFieldWidth) Fail("a column " + std::to_string(field.Width) + " wide was accepted");
  if (field.Align != kvt::raLeft && field.Align != kvt::raRight && field.Align != kvt::raCenter)
    Fail("alignment " + std::to_string(field.Align));
  for (const QString& value : {QString(), QStringLiteral("mail.example.com"), QString(2000, QLatin1Char('x'))}) {
    const QString laid = kvt::LayOutText(value, field.Width, kvt::TReportAlign(field.Align));
    if (field.Width >= 0 && laid.size() != field.Width)
      Fail(QStringLiteral("a value of %1 characters laid out in %2 columns of width %3")
               .arg(value.size())
               .arg(laid.size())
               .arg(field.Width));
  }
  // Numbers have at most 20 characters, and separators add one per three digits.
  const qsizetype bound = field.Format.size() + 40;
  for (const std::int64_t value : {std::int64_t(0), std::int64_t(-1234567), std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()}) {
    const QString formatted = kvt::FormatNumberMask(value, field.Format);
    if (formatted.size() > bound)
      Fail(QStringLiteral("mask \"%1\" made %2 characters").arg(field.Format).arg(formatted.size()));
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckReportsXml(std::string_view bytes) {
  kvt::TReportDefinitions definitions;
  try {
    definitions = kvt::ParseReportDefinitions(ByteArray(bytes), kFileName);
  } catch (const kvt::TError& error) {
    if (!std::string(error.what()).starts_with("Report definition file \"reports.xml\": "))
      Fail(std::string("the error does not name the file: ") + error.what());
    return;
  }
  for (const auto& section : definitions.sections) {
    for (const kvt::TReportDefinition& report : section) {
      std::size_t fieldChildren = 0;
      for (const kvt::TReportChild& child : report.children)
        if (child.kind == kvt::TReportChild::Field) ++fieldChildren;
      for (const kvt::TSQLSyntax syntax : {kvt::ssMySQL, kvt::ssMSAccess, kvt::ssMSSQLServer, kvt::ssSQLite}) {
        QString query;
        try {
          const kvt::TxmlFieldList fields = kvt::WalkReportChildren(report, syntax, query);
          if (fields.size() > fieldChildren) Fail(std::string("more columns than FIELD elements"));
          for (const kvt::TxmlField& field : fields) CheckColumn(field);
        } catch (const kvt::TError&) {
          // a bad FIELD fails its report alone
        }
      }
    }
  }
}

}  // namespace kvt::fuzz
