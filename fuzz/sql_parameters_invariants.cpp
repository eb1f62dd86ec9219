// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the parameters written in the console's SQL (":[name:default:TYPE:format]").
// - every parameter scanned reads the same again from its placeholder, and there are no more
//   parameters than ":[" in the text;
// - after ApplyParameters with values of characters the text cannot hold, no placeholder is left;
// - BuildSQLText gives one CR LF per line and no "--" comment;
// - a display format converts character by character, and date defaults and texts of any
//   parameter are computed without fault.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/console/sql_parameters.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::fuzz::Fail;

void CheckParameters(const QString& text) {
  const kvt::TParameterList parameters = kvt::ScanParameters(text);
  if (qsizetype(parameters.size()) > text.count(QLatin1String(":[")))
    Fail(QStringLiteral("%1 parameters in \"%2\"").arg(parameters.size()).arg(text));
  QStringList values;
  for (const kvt::TParameter& parameter : parameters) {
    const QString& placeholder = parameter.Placeholder;
    if (!placeholder.startsWith(QLatin1String(":[")) || !placeholder.endsWith(QLatin1Char(']')))
      Fail("placeholder \"" + placeholder + "\"");
    if (kvt::ParseParameter(placeholder.mid(2, placeholder.size() - 3)) != parameter)
      Fail("placeholder \"" + placeholder + "\" reads as another parameter");
    if (kvt::QtDateFormat(parameter.DisplayFormat).size() != parameter.DisplayFormat.size())
      Fail("display format \"" + parameter.DisplayFormat + "\" changed its length");
    (void)kvt::DateParameterText(parameter, QDate(2007, 1, 31));
    (void)kvt::DateParameterDefault(parameter);
    // Private-use characters: Latin-1 input never holds them.
    values << QString(QChar(char16_t(0xE000 + values.size() % 0x1000)));
  }
  const QString applied = kvt::ApplyParameters(text, parameters, values);
  for (const kvt::TParameter& parameter : parameters)
    if (applied.contains(parameter.Placeholder))
      Fail("placeholder \"" + parameter.Placeholder + "\" left in \"" + applied + "\"");
}

void CheckSQLText(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QString sql = kvt::BuildSQLText(lines);
  if (sql.count(QLatin1String("\r\n")) < lines.size() || !sql.startsWith(QLatin1String("\r\n")))
    Fail("\"" + sql + "\" from " + kvt::fuzz::Shown(lines));
  if (sql.contains(QLatin1String("--"))) Fail("a comment is left in \"" + sql + "\"");
}

}  // namespace

namespace kvt::fuzz {

void CheckSqlParameters(std::string_view bytes) {
  const QString text = Latin1Text(bytes);
  CheckParameters(text);
  CheckSQLText(text);
}

}  // namespace kvt::fuzz
