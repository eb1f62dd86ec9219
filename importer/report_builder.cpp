/*
 * Builds the HTML statistics page as a list of lines. Build resets the counters, writes the head,
 * then calls addReport for each definition of each selected log type, in type order. addReport
 * turns the definition into columns and query text, runs the query for at most kMaxReportRows
 * rows, and adds each row through rowLine, which formats each value and appends optionText's extra
 * text. Every line passes through add, which counts characters; a page that nears maxPageChars_
 * sets pageFull_, and after that each later report shows only its title and the cut notice. An
 * error in one report becomes an escaped line, and the next report follows.
 */
#include "importer/report_builder.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "core/kvt_error.h"
#include "db/connection.h"
#include "importer/console.h"
#include "importer/report_code_texts.h"
#include "importer/report_layout.h"
#include "importer/report_query.h"

namespace kvt {

namespace {

// Writes dd/mm/yyyy, zero-padded to 2, 2 and 4 digits.
QString DayText(TDay day) {
  const TYearMonthDay date = DecodeDate(day);
  return QStringLiteral("%1/%2/%3")
      .arg(date.day, 2, 10, QLatin1Char('0'))
      .arg(date.month, 2, 10, QLatin1Char('0'))
      .arg(date.year, 4, 10, QLatin1Char('0'));
}

// A database message may span lines; the page gives it one.
QString OneLine(const std::string& message) {
  QString text = QString::fromStdString(message);
  // The pair is replaced first, so a CR LF becomes one blank rather than two.
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

}  // namespace

QString FieldText(const QVariant& value) {
  // A NULL and an empty text both print as nothing.
  if (value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
      // SQL Server keeps days and times in datetime columns: show the part that carries data.
      const QDateTime dateTime = value.toDateTime();
      // Midnight counts as no time, so the value shows as a date only.
      if (dateTime.time() == QTime(0, 0)) return dateTime.toString(QStringLiteral("yyyy-MM-dd"));
      // Checked after midnight, so 00:00:00 on either of these days still prints as a date.
      if (dateTime.date() == QDate(1899, 12, 30) || dateTime.date() == QDate(1900, 1, 1))
        return dateTime.toString(QStringLiteral("HH:mm:ss"));
      return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
      return value.toString();
  }
}

// A Bool reads as 1 or 0.
std::int64_t FieldAsInteger(const QVariant& value) {
  if (value.isNull()) return 0;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
      // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      return std::llround(value.toDouble());
    default:
      break;
  }
  // Drivers hand DECIMAL sums over as text ("1234" or "1234.0000").
  const QString text = value.toString().trimmed();
  bool ok = false;
  const qlonglong integer = text.toLongLong(&ok);
  if (ok) return integer;
  const double number = text.toDouble(&ok);
  // An infinite or NaN result reaches the throw rather than llround.
  if (ok && std::isfinite(number)) return std::llround(number);
  throw TError("'" + value.toString().toStdString() + "' is not a valid integer value");
}

TReportBuilder::TReportBuilder(Connection& connection, THostNameLookup lookup, qsizetype maxPageChars)
    : connection_(connection), lookup_(std::move(lookup)), maxPageChars_(maxPageChars) {}

// Clears the lines and page counters so each call starts an empty page; queryText_ is not reset.
QStringList TReportBuilder::Build(const TReportDefinitions& definitions, int logTypes, TDay today) {
  lines_.clear();
  pageChars_ = 0;
  pageFull_ = false;
  add(QStringLiteral("<html><body><pre>"));
  add(QStringLiteral("<H1>KVT Statistics of ") + DayText(today) + "</H1>");
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    // Bit n selects log type n, and types are produced in index order, whatever the order of the
    // bits.
    if ((logTypes & (1 << logType)) == 0) continue;
    for (const TReportDefinition& report : definitions.sections[logType]) addReport(report);
  }
  add(QStringLiteral("</pre></body></html>"));
  return lines_;
}

void TReportBuilder::add(const QString& line) {
  lines_ << line;
  // A 10-character line adds 12.
  pageChars_ += line.size() + 2;  // and CR LF
}

QString TReportBuilder::pageFullLine() const {
  // The shift turns characters into whole megabytes, rounding down: the default 32 << 20 shows 32.
  return QStringLiteral("... the report is cut here: the page has reached its limit of %1 MB.")
      .arg(maxPageChars_ >> 20);
}

void TReportBuilder::addReport(const TReportDefinition& report) {
  // Each remaining report still adds its heading and the cut notice, so the reader sees which
  // reports are missing.
  if (pageFull_) {
    add(QStringLiteral("<HR>"));
    add(QStringLiteral("<H2>") + report.title + QStringLiteral("</H2>"));
    add(pageFullLine());
    return;
  }
  try {
    Print("Preparing report \"" + report.title.toStdString() + "\"");
    for (const QString& line :
         {QStringLiteral("<HR>"), QStringLiteral("<H2>") + report.title + QStringLiteral("</H2>"),
          QStringLiteral("<HR>"), report.description + QStringLiteral("<BR>")})
      add(line);

    // A report with no applying SQL element runs the query left by the report before it.
    const TxmlFieldList fields = WalkReportChildren(report, connection_.Syntax(), queryText_);
    QString header;
    for (const TxmlField& field : fields)
      header +=
          EscapeHtml(LayOutText(field.Caption, field.Width, TReportAlign(field.Align))) + QLatin1Char(' ');
    add(header);

    const TReportQueryResult found = QueryFirstRows(connection_, queryText_, kMaxReportRows);
    const TQueryResult& result = found.result;
    // Extra result columns are ignored; fewer columns turn this report into an error line.
    if (result.columns.size() < qsizetype(fields.size()))
      throw TError("The query returns fewer fields (" + std::to_string(result.columns.size()) +
                   ") than the report has columns (" + std::to_string(fields.size()) + ").");
    // Room is kept for the lines that end the page and the short lines of the reports after.
    const qsizetype rowRoom = maxPageChars_ - std::min<qsizetype>(maxPageChars_ / 16, 64 << 10);
    for (const QVariantList& row : result.rows) {
      const QString line = rowLine(row, fields);
      // The check comes before add, so no row that would pass rowRoom enters the page; the first
      // such row sets pageFull_ and ends the loop.
      if (pageChars_ + line.size() + 2 > rowRoom) {
        pageFull_ = true;
        break;
      }
      add(line);
    }
    // A full page takes precedence over the row-cap notice, so only one cut line is written.
    if (pageFull_)
      add(pageFullLine());
    else if (found.cut)
      add(QStringLiteral("... the report is cut here: it shows its first %1 rows only.").arg(kMaxReportRows));
    add(QString());
    add(QString());
  } catch (const std::exception& e) {
    // Flattened and escaped so a database message cannot break the page's lines or markup; the
    // heading and any rows added before the failure stay.
    add(EscapeHtml(OneLine(e.what())));
  }
}

// Reads values by index for the first fields.size() columns; addReport has already checked that
// the result has at least that many.
QString TReportBuilder::rowLine(const QVariantList& row, const TxmlFieldList& fields) {
  QString line;
  for (std::size_t j = 0; j < fields.size(); ++j) {
    const TxmlField& field = fields[j];
    const QVariant& value = row.at(qsizetype(j));
    const QString text =
        field.Format.isEmpty() ? FieldText(value) : FormatNumberMask(FieldAsInteger(value), field.Format);
    line += EscapeHtml(LayOutText(text, field.Width, TReportAlign(field.Align))) + QLatin1Char(' ');
    // The option text follows the padded value unpadded, so a row can run wider than its columns.
    line += optionText(field.Options, text);
  }
  return line;
}

// Only the first set option counts, checked in the order SMTP, POP3, reverse host name.
QString TReportBuilder::optionText(std::uint8_t options, const QString& value) {
  if (options & kFieldOptionSMTPResultDecode) return SMTPResultText(value);
  if (options & kFieldOptionPOP3ResultDecode) return POP3ResultText(value);
  if (options & kFieldOptionReverseHostName) {
    const std::string address = value.toStdString();
    const THostNameLookupResult found = lookup_(address);
    // A failed lookup prints its error and leaves the extra text empty; the row and the report go
    // on.
    if (!found.error.empty()) {
      Print("ERROR (" + found.error + ")");
      return QString();
    }
    Print("GetHostByAddr of " + address + " >>> " + found.hostName);
    // A PTR record is whatever the address's owner wrote: never markup.
    return EscapeHtml(QString::fromStdString(found.hostName));
  }
  return QString();
}

}  // namespace kvt
