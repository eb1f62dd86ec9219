#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace kvt {

enum TParameterType { ptText, ptInteger, ptDate, ptTime, ptDateTime };

// One parameter written in the console's SQL as ":[" <text> "]", where the text is
// "name:default:TYPE:format" (every piece optional).
struct TParameter {
  QString Name;
  TParameterType DataType = ptText;
  QString DefaultValue;
  QString DisplayFormat;  // the date format a date input is written with ("yyyy-mm-dd" style)
  QString Placeholder;    // ":[" + the parameter text + "]", replaced on execution

  bool operator==(const TParameter&) const = default;
};

// In the order they occur; a parameter written twice is listed twice.
using TParameterList = std::vector<TParameter>;

// The parameter of one parameter text (what stands between ":[" and "]").
TParameter ParseParameter(const QString& text);

// Every ":[" of text starts a parameter whose text runs to the next "]", or to the end of its
// line when the bracket is missing (its placeholder then never matches). Comments are scanned too.
TParameterList ScanParameters(const QString& text);

// The statement as it is run: every editor line trimmed, cut at its first "--", each appended
// after CR LF (so the text begins with CR LF).
QString BuildSQLText(const QStringList& lines);

// Replaces every placeholder of text (found as ScanParameters finds them) that one of the
// parameters has by values[i] (the text of its input), exactly as typed: the SQL written around the
// placeholder supplies any quotes, and a value is never searched for placeholders itself. A
// placeholder written twice is replaced by the first input's value. One pass over the text.
QString ApplyParameters(const QString& text, const TParameterList& parameters, const QStringList& values);

// A date format of the "dd/mm/yyyy", "hh:nn:ss" kind (m month, n minute) in Qt's notation.
QString QtDateFormat(const QString& format);
// A date parameter's text: with DisplayFormat when set, otherwise the locale's short format.
QString DateParameterText(const TParameter& parameter, const QDate& date);
// A date parameter's default read in the locale's short date format; invalid when it does not parse.
QDate DateParameterDefault(const TParameter& parameter);

}  // namespace kvt
