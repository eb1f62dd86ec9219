/*
 * Handles ":[...]" parameters in console SQL. ParseParameter splits the bracket text into name,
 * default, type and display format. ScanParameters lists placeholders in order of appearance, and
 * ApplyParameters replaces them with values matched to that list by position. BuildSQLText turns
 * editor lines into the executed text without "--" comments. The date helpers convert a
 * parameter's display format to Qt notation and read a default date in the locale's short format.
 */
#include "app/console/sql_parameters.h"

#include <QHash>
#include <QLocale>
#include <QStringView>

namespace kvt {

TParameter ParseParameter(const QString& text) {
  TParameter parameter;
  parameter.Placeholder = QStringLiteral(":[") + text + QStringLiteral("]");
  QString typeWord;
  bool typeSet = false;
  // Empty pieces are skipped, so "a::INTEGER" gives name "a" and default "INTEGER" with no type;
  // pieces after the type each replace DisplayFormat.
  for (const QString& piece : text.split(QLatin1Char(':'))) {
    if (piece.isEmpty()) continue;
    if (typeSet)
      parameter.DisplayFormat = piece;
    else if (parameter.Name.isEmpty())
      parameter.Name = piece;
    else if (parameter.DefaultValue.isEmpty())
      parameter.DefaultValue = piece;
    else {
      typeWord = piece.toUpper();
      typeSet = true;
    }
  }
  // An unknown or missing type word leaves DataType at its initial value.
  if (typeWord == QLatin1String("INTEGER"))
    parameter.DataType = ptInteger;
  else if (typeWord == QLatin1String("DATE"))
    parameter.DataType = ptDate;
  else if (typeWord == QLatin1String("TIME"))
    parameter.DataType = ptTime;
  else if (typeWord == QLatin1String("DATETIME"))
    parameter.DataType = ptDateTime;
  return parameter;
}

TParameterList ScanParameters(const QString& text) {
  TParameterList parameters;
  const qsizetype length = text.size();
  qsizetype i = 0;
  // A placeholder ends at "]", a line break or the end of the text; an unclosed one is still
  // listed, and each repeat is listed again.
  while (i + 1 < length) {
    if (text.at(i) != QLatin1Char(':') || text.at(i + 1) != QLatin1Char('[')) {
      ++i;
      continue;
    }
    const qsizetype start = i + 2;
    qsizetype end = start;
    while (end < length && text.at(end) != QLatin1Char(']') && text.at(end) != QLatin1Char('\r') &&
           text.at(end) != QLatin1Char('\n'))
      ++end;
    parameters.push_back(ParseParameter(text.mid(start, end - start)));
    i = end + 1;  // after the character that stopped it
  }
  return parameters;
}

QString BuildSQLText(const QStringList& lines) {
  QString text;
  for (const QString& editorLine : lines) {
    QString line = editorLine.trimmed();
    // Every line, including the first, is prefixed with CR LF, and text from "--" to the line end
    // is dropped.
    if (const qsizetype comment = line.indexOf(QLatin1String("--")); comment >= 0) line.truncate(comment);
    text += QStringLiteral("\r\n") + line;
  }
  return text;
}

QString ApplyParameters(const QString& text, const TParameterList& parameters, const QStringList& values) {
  // One pass over the text: each placeholder is found the way ScanParameters finds it and looked
  // up, so the cost does not grow with the number of parameters times the text's length.
  QHash<QString, QString> valueOf;
  valueOf.reserve(qsizetype(parameters.size()));
  // The first occurrence of a repeated placeholder fixes its value, and missing values are empty:
  // for placeholders a, b, a with values 1, 2, 3, ":[a]" becomes 1.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!valueOf.contains(parameters[i].Placeholder))
      valueOf.insert(parameters[i].Placeholder,
                     static_cast<qsizetype>(i) < values.size() ? values.at(static_cast<qsizetype>(i)) : QString());
  QString result;
  result.reserve(text.size());
  const qsizetype length = text.size();
  qsizetype copied = 0;
  qsizetype i = 0;
  while (i + 1 < length) {
    if (text.at(i) != QLatin1Char(':') || text.at(i + 1) != QLatin1Char('[')) {
      ++i;
      continue;
    }
    qsizetype end = i + 2;
    while (end < length && text.at(end) != QLatin1Char(']') && text.at(end) != QLatin1Char('\r') &&
           text.at(end) != QLatin1Char('\n'))
      ++end;
    // Only "]"-closed placeholders known to the list are replaced; any other text is copied as
    // written.
    if (end < length && text.at(end) == QLatin1Char(']')) {
      const auto found = valueOf.constFind(text.mid(i, end + 1 - i));
      if (found != valueOf.constEnd()) {
        result += QStringView(text).mid(copied, i - copied);
        result += found.value();
        copied = end + 1;
      }
    }
    i = end + 1;
  }
  result += QStringView(text).mid(copied);
  return result;
}

// Example: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm".
QString QtDateFormat(const QString& format) {
  // Delphi's notation: "m" is the month unless it follows an hour ("hh:mm"), "n" the minute.
  QString result;
  bool afterHour = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    const QChar lower = c.toLower();
    if (lower == QLatin1Char('m')) {
      result += afterHour ? QLatin1Char('m') : QLatin1Char('M');
      continue;
    }
    if (lower == QLatin1Char('n')) {
      result += QLatin1Char('m');
      afterHour = false;
      continue;
    }
    if (lower == QLatin1Char('h')) afterHour = true;
    else if (lower == QLatin1Char('d') || lower == QLatin1Char('y') || lower == QLatin1Char('s')) afterHour = false;
    // Other characters, such as separators, pass through unchanged, while "d" and "y" are always
    // lowered.
    result += lower == QLatin1Char('y') || lower == QLatin1Char('d') ? lower : c;
  }
  return result;
}

QString DateParameterText(const TParameter& parameter, const QDate& date) {
  // Without a display format, the current locale's short format is used.
  if (!parameter.DisplayFormat.isEmpty()) return date.toString(QtDateFormat(parameter.DisplayFormat));
  return QLocale().toString(date, QLocale::ShortFormat);
}

// An invalid QDate comes back when neither reading succeeds.
QDate DateParameterDefault(const TParameter& parameter) {
  const QLocale locale;
  QDate date = locale.toDate(parameter.DefaultValue, QLocale::ShortFormat);
  if (!date.isValid()) {
    // Short formats with a two-digit year ("dd/MM/yy") still read a four-digit one.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Example: "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    date = locale.toDate(parameter.DefaultValue, format);
  }
  return date;
}

}  // namespace kvt
