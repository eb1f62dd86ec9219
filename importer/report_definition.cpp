/*
 * Reads the report definition XML into per-log-type lists of reports, keeping each FIELD and SQL
 * child with its raw attributes and turning them into columns and query text only when a report is
 * produced. ParseReportDefinitions walks the root's children, ReadSection reads the reports of one
 * section, and ReadReport reads the children of one report. WalkReportChildren, run by the builder
 * for each report, converts every FIELD through FieldFromChild, which checks WIDTH, ALIGN and
 * OPTIONS, and lets each applying SQL element replace the caller's query text.
 */
#include "importer/report_definition.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstdint>

#include "core/kvt_error.h"
#include "core/text_helpers.h"

namespace kvt {

namespace {

// Indexed by log type; section names are matched case-sensitively against these, unlike FIELD and
// SQL.
const char* const kSectionNames[kLogTypeCount] = {"SMTPReports", "POP3Reports", "ASReports", "AVReports"};

// Lookup is by exact name, so "width" is not found; an attribute present but empty gives the empty
// text, not the fallback.
QString Attribute(const TReportChild& child, const char* name, const QString& fallback) {
  const auto found = child.attributes.constFind(QLatin1String(name));
  return found == child.attributes.constEnd() ? fallback : found.value();
}

QString SyntaxWord(TSQLSyntax syntax) {
  switch (syntax) {
    case ssMySQL:
      return QStringLiteral("MYSQL");
    case ssMSAccess:
      return QStringLiteral("MSACCESS");
    case ssMSSQLServer:
      return QStringLiteral("MSSQLSERVER");
    case ssSQLite:
      return QStringLiteral("SQLITE");
  }
  // Reached only for a value outside the four enumerators; the empty word then matches no SYNTAXES
  // text.
  return QString();
}

// A 32-bit decimal integer, or the integer conversion error; at most kMaxFieldWidth.
std::int32_t WidthFromText(const QString& text) {
  const std::string digits = text.toStdString();
  const std::int64_t width = StrToInt(digits);
  // The value is held as 64-bit, so one outside the 32-bit range is rejected with the conversion
  // error before the cast.
  if (width < INT32_MIN || width > INT32_MAX)
    throw TConversionError("'" + digits + "' is not a valid integer value");
  // Only the upper bound is checked: zero or a negative width passes and lays out as an empty
  // column.
  if (width > kMaxFieldWidth)
    throw TError("WIDTH " + std::to_string(width) + " is too wide: a column holds at most " +
                 std::to_string(kMaxFieldWidth) + " characters.");
  return static_cast<std::int32_t>(width);
}

TReportAlign AlignFromText(const QString& text) {
  // Case and blanks around the word are ignored, so " right " gives raRight; the error quotes the
  // upper-cased word.
  const QString word = text.trimmed().toUpper();
  if (word == QLatin1String("LEFT")) return raLeft;
  if (word == QLatin1String("RIGHT")) return raRight;
  if (word == QLatin1String("CENTER")) return raCenter;
  throw TError("Invalid value \"" + word.toStdString() + "\".");
}

// The first of SMTP_RES_DECODE, POP3_RES_DECODE and REVERSE_HOSTNAME named, in that order.
std::uint8_t OptionsFromText(const QString& text) {
  // Commas, blanks or both separate words: "reverse_hostname, smtp_res_decode" yields only the
  // SMTP option, since it is checked first.
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  const QStringList words = text.toUpper().split(separators, Qt::SkipEmptyParts);
  if (words.contains(QLatin1String("SMTP_RES_DECODE"))) return kFieldOptionSMTPResultDecode;
  if (words.contains(QLatin1String("POP3_RES_DECODE"))) return kFieldOptionPOP3ResultDecode;
  if (words.contains(QLatin1String("REVERSE_HOSTNAME"))) return kFieldOptionReverseHostName;
  return 0;
}

QMap<QString, QString> AttributesOf(const QXmlStreamReader& xml) {
  QMap<QString, QString> attributes;
  for (const QXmlStreamAttribute& attribute : xml.attributes())
    attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
  return attributes;
}

// The title keeps its default unless a TITLE attribute exists, even an empty one; a missing
// DESCRIPTION gives an empty text.
TReportDefinition ReadReport(QXmlStreamReader& xml) {
  TReportDefinition report;
  const QXmlStreamAttributes attributes = xml.attributes();
  if (attributes.hasAttribute(QLatin1String("TITLE")))
    report.title = attributes.value(QLatin1String("TITLE")).toString();
  report.description = attributes.value(QLatin1String("DESCRIPTION")).toString();
  int position = 0;
  while (xml.readNextStartElement()) {
    // Compared upper-cased, so "field" and "Sql" count too.
    const QString name = xml.name().toString().toUpper();
    if (name == QLatin1String("FIELD") || name == QLatin1String("SQL")) {
      TReportChild child;
      child.kind = name == QLatin1String("SQL") ? TReportChild::Sql : TReportChild::Field;
      child.position = position;
      child.attributes = AttributesOf(xml);
      report.children.push_back(std::move(child));
    }
    // Every child advances position, ignored ones included: in <X/><FIELD/>, the FIELD gets
    // position 1 and the default caption Campo1.
    ++position;
    // Moves past the child's end tag, so nested content is not read and the next
    // readNextStartElement finds the next sibling.
    xml.skipCurrentElement();
  }
  return report;
}

// Every child element of a section is read as a report, whatever its name.
std::vector<TReportDefinition> ReadSection(QXmlStreamReader& xml) {
  std::vector<TReportDefinition> reports;
  while (xml.readNextStartElement()) reports.push_back(ReadReport(xml));
  return reports;
}

}  // namespace

TReportDefinitions ParseReportDefinitions(const QByteArray& text, const QString& fileName) {
  TReportDefinitions definitions;
  std::array<bool, kLogTypeCount> seen{};
  QXmlStreamReader xml(text);
  // The root element's name is not checked.
  if (xml.readNextStartElement()) {
    while (xml.readNextStartElement()) {
      int logType = -1;
      for (int t = 0; t < kLogTypeCount; ++t)
        if (xml.name() == QLatin1String(kSectionNames[t])) logType = t;
      // The first section of a type counts; others are skipped like unknown elements.
      if (logType < 0 || seen[logType]) {
        xml.skipCurrentElement();
        continue;
      }
      seen[logType] = true;
      definitions.sections[logType] = ReadSection(xml);
    }
  }
  // A reader error, even after some sections were read, discards them all and throws with the line
  // where reading stopped.
  if (xml.hasError())
    throw TError("Report definition file \"" + fileName.toStdString() + "\": " +
                 xml.errorString().toStdString() + " (line " + std::to_string(xml.lineNumber()) + ").");
  return definitions;
}

TReportDefinitions LoadReportDefinitions(const QString& fileName) {
  QFile file(fileName);
  // Tested before open so a missing file gets its own message rather than the open error.
  if (!file.exists()) throw TError("Report definition file \"" + fileName.toStdString() + "\" not found.");
  if (!file.open(QIODevice::ReadOnly))
    throw TError("Cannot read the report definition file \"" + fileName.toStdString() +
                 "\": " + file.errorString().toStdString() + ".");
  return ParseReportDefinitions(file.readAll(), fileName);
}

TxmlField FieldFromChild(const TReportChild& child) {
  TxmlField field;
  // Attributes are checked in this order, so with several bad ones the WIDTH error is reported;
  // the defaults are width 10, left alignment and no format or options.
  field.Width = WidthFromText(Attribute(child, "WIDTH", QStringLiteral("10")));
  // A FIELD at position 2 without CAPTION is titled Campo2.
  field.Caption = Attribute(child, "CAPTION", QStringLiteral("Campo") + QString::number(child.position));
  field.Format = Attribute(child, "FORMAT", QString());
  field.Align = AlignFromText(Attribute(child, "ALIGN", QStringLiteral("LEFT")));
  field.Options = OptionsFromText(Attribute(child, "OPTIONS", QString()));
  return field;
}

bool SqlAppliesTo(const QString& syntaxes, TSQLSyntax syntax) {
  const QString word = SyntaxWord(syntax);
  // A substring test: "MySQL, SQLite" applies to both syntaxes.
  return !word.isEmpty() && syntaxes.toUpper().contains(word);
}

TxmlFieldList WalkReportChildren(const TReportDefinition& report, TSQLSyntax syntax, QString& queryText) {
  TxmlFieldList fields;
  for (const TReportChild& child : report.children) {
    if (child.kind == TReportChild::Field) {
      fields.push_back(FieldFromChild(child));
    } else if (SqlAppliesTo(Attribute(child, "SYNTAXES", QString()), syntax)) {
      // A later applying SQL element overrides an earlier one, so the last one wins.
      queryText = Attribute(child, "EXPRESSION", QString());
    }
  }
  return fields;
}

}  // namespace kvt
