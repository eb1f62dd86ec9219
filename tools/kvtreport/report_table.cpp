/*
 * Holds one report's rows in its presentation's column order and renders them. Fill maps a query
 * result onto the presentation columns by field name. Csv, Json and Table then read rows and
 * presentation together, and a value missing from a row reads as a null QVariant through
 * QVariantList::value. groupBy must be set before rendering so that Slot columns are formatted to
 * the chosen grouping.
 */
#include "tools/kvtreport/report_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace kvt {

// Each field is looked up by exact name, then case-insensitively, so field Count matches result
// column COUNT. A field that is not found gets index -1 and yields NULL in every row, as does a
// row shorter than the result's header.
void TReportTable::Fill(const TQueryResult& result) {
  QVector<int> source;
  for (const TPresentedColumn& c : presentation.columns) {
    int index = int(result.columns.indexOf(c.field, 0));
    for (int j = 0; index < 0 && j < result.columns.size(); ++j)
      if (result.columns[j].compare(c.field, Qt::CaseInsensitive) == 0) index = j;
    source << index;
  }
  for (const QVariantList& row : result.rows) {
    QVariantList values;
    for (int s : source) values << (s >= 0 && s < row.size() ? row[s] : QVariant());
    rows.push_back(values);
  }
}

namespace {

// Only fields containing a comma, a quote or a newline are quoted, with inner quotes doubled, so
// a"b becomes "a""b"; a lone carriage return does not trigger quoting.
QString csvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString TReportTable::Csv() const {
  QStringList lines;
  QStringList header;
  // The header uses field names, not localized titles, so csv column names stay the same whatever
  // language file is loaded.
  for (const TPresentedColumn& c : presentation.columns) header << csvField(c.field);
  lines << header.join(QLatin1Char(','));
  for (const QVariantList& row : rows) {
    QStringList fields;
    for (int c = 0; c < columnCount(); ++c) fields << csvField(PlainText(column(c), row.value(c), groupBy));
    lines << fields.join(QLatin1Char(','));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TReportTable::Json() const {
  QJsonArray array;
  for (const QVariantList& row : rows) {
    QJsonObject object;
    for (int c = 0; c < columnCount(); ++c) {
      const QVariant& v = row.value(c);
      const QString plain = PlainText(column(c), v, groupBy);
      QJsonValue value = plain;
      // NULL stays null; Count and Duration become integers and Size a double, parsed from the
      // plain text, while every other kind stays a string. Plain text that does not parse becomes
      // 0.
      if (v.isNull())
        value = QJsonValue::Null;
      else if (column(c).kind == TColumnKind::Count || column(c).kind == TColumnKind::Duration)
        value = plain.toLongLong();
      else if (column(c).kind == TColumnKind::Size)
        value = plain.toDouble();
      // Keyed by field name, like the csv header.
      object.insert(column(c).field, value);
    }
    array.append(object);
  }
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString TReportTable::Table() const {
  const int n = columnCount();
  std::vector<QStringList> cells;
  QStringList titles;
  for (const TPresentedColumn& c : presentation.columns) titles << c.title;
  cells.push_back(titles);
  for (const QVariantList& row : rows) {
    QStringList line;
    for (int c = 0; c < n; ++c) line << DisplayText(column(c), row.value(c), groupBy);
    cells.push_back(line);
  }
  // The totals line is computed through the callback from the raw row values, not from the
  // displayed texts.
  if (presentation.totalsRow)
    cells.push_back(TotalsRowTexts(presentation, int(rows.size()), [this](int r, int c) {
      return rows[std::size_t(r)].value(c);
    }));
  // Each width covers the titles, the rows and the totals line, counted in QChars.
  QVector<int> widths(n, 0);
  for (const QStringList& line : cells)
    for (int c = 0; c < n; ++c) widths[c] = std::max<int>(widths[c], int(line.value(c).size()));
  const auto rule = [&] {
    QStringList dashes;
    for (int w : widths) dashes << QString(w, QLatin1Char('-'));
    return dashes.join(QStringLiteral("  ")) + QLatin1Char('\n');
  };
  QString out;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    const bool totals = presentation.totalsRow && r + 1 == cells.size();
    if (totals) out += rule();
    QStringList padded;
    for (int c = 0; c < n; ++c) {
      const TColumnKind kind = column(c).kind;
      // Row 0 holds the titles and is always left-aligned; number columns are right-aligned in the
      // data rows and the totals line.
      const bool right = r > 0 && (kind == TColumnKind::Count || kind == TColumnKind::Size ||
                                   kind == TColumnKind::Duration);
      padded << (right ? cells[r].value(c).rightJustified(widths[c]) : cells[r].value(c).leftJustified(widths[c]));
    }
    // Only the padding at the end goes: a line whose first cells are empty keeps its columns.
    QString line = padded.join(QStringLiteral("  "));
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    out += line + QLatin1Char('\n');
    if (r == 0) out += rule();
  }
  return out;
}

}  // namespace kvt
