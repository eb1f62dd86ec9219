// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the parameters written in the console's SQL (":[name:default:TYPE:format]").
// - ScanParameters gives exactly the parameters the text defines: one per ":[" outside an earlier
//   parameter, its text running to the next "]" or line end, and its pieces (split at ":", empty
//   ones skipped) the name, the default, the type word and, last of the rest, the display format;
// - ApplyParameters puts each distinct placeholder's first value where the placeholder stood and
//   changes nothing else: with each value put back as its placeholder, the text comes back;
// - BuildSQLText gives one CR LF per line, each line trimmed and cut at its first "--";
// - a display format converts character by character, and date defaults and texts of any
//   parameter are computed without fault.
#include <QDate>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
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

// The parameter a placeholder's text defines.
kvt::TParameter Defined(const QString& text) {
  kvt::TParameter parameter;
  parameter.Placeholder = QStringLiteral(":[") + text + QStringLiteral("]");
  const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (pieces.size() > 0) parameter.Name = pieces[0];
  if (pieces.size() > 1) parameter.DefaultValue = pieces[1];
  if (pieces.size() > 3) parameter.DisplayFormat = pieces.back();
  const QString type = pieces.size() > 2 ? pieces[2].toUpper() : QString();
  if (type == QLatin1String("INTEGER")) parameter.DataType = kvt::ptInteger;
  if (type == QLatin1String("DATE")) parameter.DataType = kvt::ptDate;
  if (type == QLatin1String("TIME")) parameter.DataType = kvt::ptTime;
  if (type == QLatin1String("DATETIME")) parameter.DataType = kvt::ptDateTime;
  return parameter;
}

// A value no Latin-1 text holds, one per index: two private-use characters.
QString ValueOf(qsizetype index) {
  return QString(QChar(char16_t(0xE000 + index % 0x1000))) + QChar(char16_t(0xF000 + index / 0x1000 % 0x800));
}

void CheckParameters(const QString& text) {
  static const QRegularExpression placeholder(QStringLiteral(":\\[([^\\]\r\n]*)(\\]?)"));
  const kvt::TParameterList parameters = kvt::ScanParameters(text);
  kvt::TParameterList defined;
  QSet<qsizetype> closedAt;  // an unclosed placeholder stays in the text
  for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (!match.captured(2).isEmpty()) closedAt.insert(qsizetype(defined.size()));
    defined.push_back(Defined(match.captured(1)));
  }
  if (parameters.size() != defined.size())
    Fail(QStringLiteral("%1 parameters in \"%2\", it defines %3").arg(parameters.size()).arg(text).arg(defined.size()));
  QStringList values;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const kvt::TParameter& parameter = parameters[i];
    if (parameter != defined[i])
      Fail(QStringLiteral("parameter %1 of \"%2\" is read as \"%3\" (name \"%4\", default \"%5\", type %6, format \"%7\")")
               .arg(i)
               .arg(text, parameter.Placeholder, parameter.Name, parameter.DefaultValue)
               .arg(parameter.DataType)
               .arg(parameter.DisplayFormat));
    if (kvt::QtDateFormat(parameter.DisplayFormat).size() != parameter.DisplayFormat.size())
      Fail("display format \"" + parameter.DisplayFormat + "\" changed its length");
    (void)kvt::DateParameterText(parameter, QDate(2007, 1, 31));
    (void)kvt::DateParameterDefault(parameter);
    values << ValueOf(values.size());
  }

  // Each closed placeholder, in order, gives way to the value of the first parameter written so;
  // with each value put back as its placeholder, the text comes back.
  QHash<QString, qsizetype> firstWith;
  QHash<QString, qsizetype> indexOf;
  QList<qsizetype> expected;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const qsizetype index = firstWith.value(parameters[i].Placeholder, qsizetype(i));
    firstWith.insert(parameters[i].Placeholder, index);
    indexOf.insert(values[qsizetype(i)], qsizetype(i));
    if (closedAt.contains(qsizetype(i))) expected << index;
  }
  const QString applied = kvt::ApplyParameters(text, parameters, values);
  QString restored;
  QList<qsizetype> found;
  for (qsizetype i = 0; i < applied.size(); ++i) {
    const auto value = applied[i].unicode() >= 0xE000 ? indexOf.constFind(applied.mid(i, 2)) : indexOf.constEnd();
    if (value == indexOf.constEnd()) {
      restored += applied[i];
      continue;
    }
    found << value.value();
    restored += parameters[std::size_t(value.value())].Placeholder;
    ++i;
  }
  if (restored != text || found != expected)
    Fail(QStringLiteral("\"%1\" with its parameters applied is \"%2\"").arg(text, applied));
}

// Each line of the statement is its editor line trimmed, cut at the first "--", after CR LF.
void CheckSQLText(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QString sql = kvt::BuildSQLText(lines);
  const QStringList built = sql.split(QStringLiteral("\r\n"));
  if (built.size() != lines.size() + 1 || !built.front().isEmpty())
    Fail("\"" + sql + "\" from " + kvt::fuzz::Shown(lines));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    const QString& line = built[i + 1];
    const qsizetype comment = trimmed.indexOf(QLatin1String("--"));
    if (line != (comment < 0 ? trimmed : trimmed.left(comment)))
      Fail("line \"" + lines[i] + "\" is run as \"" + line + "\"");
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckSqlParameters(std::string_view bytes) {
  const QString text = Latin1Text(bytes);
  CheckParameters(text);
  CheckSQLText(text);
}

}  // namespace kvt::fuzz
