// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: "reports.xml", the report definitions an administrator writes for kvtimp.
// - ParseReportDefinitions gives the sections or throws TError naming the file; the sections are
//   those the file defines, read here element by element: under the root, the first element of
//   each section name; each element in it a report (TITLE, default "**TITOLO**", DESCRIPTION); each
//   FIELD or SQL element in a report (any letter case) a child, with its place among all the
//   report's elements and its attributes;
// - without an error, the columns are the FIELD elements in order, with their CAPTION (default
//   "Campo<place>"), FORMAT, WIDTH (when written in decimal digits) and ALIGN, and the query is the
//   EXPRESSION of the last SQL element whose SYNTAXES names the syntax;
// - for every report and SQL syntax, WalkReportChildren gives at most one column per FIELD or
//   throws TError; each column is at most kMaxFieldWidth wide, has a known alignment, and lays
//   out a value in exactly its width;
// - a column's number mask formats any value into a text bounded by the mask's length.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <limits>
#include <string>
#include <vector>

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

// The sections as the file defines them, read token by token (the parser reads element by
// element); reading stops at the end of the root element, as the parser's does.
kvt::TReportDefinitions Defined(const QByteArray& xml) {
  static const char* const kSections[kvt::kLogTypeCount] = {"SMTPReports", "POP3Reports", "ASReports", "AVReports"};
  kvt::TReportDefinitions defined;
  std::array<bool, kvt::kLogTypeCount> seen{};
  std::vector<kvt::TReportDefinition>* section = nullptr;
  int childPlace = 0;
  int depth = 0;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::EndElement && --depth == 0) break;
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    if (depth == 2) {
      section = nullptr;
      for (int type = 0; type < kvt::kLogTypeCount; ++type)
        if (reader.name() == QLatin1String(kSections[type]) && !seen[type]) {
          seen[type] = true;
          section = &defined.sections[type];
        }
    } else if (depth == 3 && section) {
      kvt::TReportDefinition report;
      if (reader.attributes().hasAttribute(QLatin1String("TITLE")))
        report.title = reader.attributes().value(QLatin1String("TITLE")).toString();
      report.description = reader.attributes().value(QLatin1String("DESCRIPTION")).toString();
      section->push_back(report);
      childPlace = 0;
    } else if (depth == 4 && section) {
      const QString name = reader.name().toString().toUpper();
      if (name == QLatin1String("FIELD") || name == QLatin1String("SQL")) {
        kvt::TReportChild child;
        child.kind = name == QLatin1String("SQL") ? kvt::TReportChild::Sql : kvt::TReportChild::Field;
        child.position = childPlace;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
          child.attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        section->back().children.push_back(child);
      }
      ++childPlace;
    }
  }
  return defined;
}

bool SameReport(const kvt::TReportDefinition& a, const kvt::TReportDefinition& b) {
  if (a.title != b.title || a.description != b.description || a.children.size() != b.children.size()) return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (a.children[i].kind != b.children[i].kind || a.children[i].position != b.children[i].position ||
        a.children[i].attributes != b.children[i].attributes)
      return false;
  return true;
}

QString Attribute(const kvt::TReportChild& child, const char* name, const QString& fallback) {
  return child.attributes.value(QLatin1String(name), fallback);
}

// The columns and the query of a report walked without an error against its elements.
void CheckWalk(const kvt::TReportDefinition& report, kvt::TSQLSyntax syntax, const kvt::TxmlFieldList& fields,
               const QString& query) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
  static const char* const kSyntaxWords[] = {"MYSQL", "MSACCESS", "MSSQLSERVER", "SQLITE"};
  QString expectedQuery;
  std::size_t column = 0;
  for (const kvt::TReportChild& child : report.children) {
    if (child.kind == kvt::TReportChild::Sql) {
      if (Attribute(child, "SYNTAXES", QString()).toUpper().contains(QLatin1String(kSyntaxWords[syntax])))
        expectedQuery = Attribute(child, "EXPRESSION", QString());
      continue;
    }
    if (column >= fields.size()) Fail(std::string("fewer columns than FIELD elements"));
    const kvt::TxmlField& field = fields[column++];
    const QString width = Attribute(child, "WIDTH", QStringLiteral("10"));
    const QString align = Attribute(child, "ALIGN", QStringLiteral("LEFT")).trimmed().toUpper();
    const std::uint8_t expectedAlign = align == QLatin1String("RIGHT") ? kvt::raRight
                                       : align == QLatin1String("CENTER") ? kvt::raCenter
                                                                          : kvt::raLeft;
    if (field.Caption != Attribute(child, "CAPTION", QStringLiteral("Campo") + QString::number(child.position)) ||
        field.Format != Attribute(child, "FORMAT", QString()) ||
        (digits.match(width).hasMatch() && field.Width != width.toInt()) || field.Align != expectedAlign)
      Fail(QStringLiteral("column %1 (\"%2\", width %3, format \"%4\", align %5) is not its FIELD element")
               .arg(column - 1)
               .arg(field.Caption)
               .arg(field.Width)
               .arg(field.Format)
               .arg(field.Align));
  }
  if (column != fields.size()) Fail(std::string("more columns than FIELD elements"));
  if (query != expectedQuery) Fail("the query \"" + query + "\" is not the last SQL element's \"" + expectedQuery + "\"");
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
  const kvt::TReportDefinitions defined = Defined(ByteArray(bytes));
  for (int type = 0; type < kvt::kLogTypeCount; ++type) {
    const auto& section = definitions.sections[std::size_t(type)];
    const auto& expected = defined.sections[std::size_t(type)];
    if (section.size() != expected.size())
      Fail("section " + std::to_string(type) + " has " + std::to_string(section.size()) + " reports, the file defines " +
           std::to_string(expected.size()));
    for (std::size_t i = 0; i < section.size(); ++i)
      if (!SameReport(section[i], expected[i]))
        Fail("report " + std::to_string(i) + " of section " + std::to_string(type) + " (\"" + section[i].title.toStdString() +
             "\") is not the one the file defines");
  }
  for (const auto& section : definitions.sections) {
    for (const kvt::TReportDefinition& report : section) {
      for (const kvt::TSQLSyntax syntax : {kvt::ssMySQL, kvt::ssMSAccess, kvt::ssMSSQLServer, kvt::ssSQLite}) {
        QString query;
        try {
          const kvt::TxmlFieldList fields = kvt::WalkReportChildren(report, syntax, query);
          CheckWalk(report, syntax, fields, query);
          for (const kvt::TxmlField& field : fields) CheckColumn(field);
        } catch (const kvt::TError&) {
          // a bad FIELD fails its report alone
        }
      }
    }
  }
}

}  // namespace kvt::fuzz
