#include "tools/kvtreport/report_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "reports/column_totals.h"
#include "reports/value_texts.h"

namespace kvt {

void TReportTable::Fill(const TQueryResult& result) {
  QVector<int> source;
  for (const TReportColumn& c : columns) source << int(result.columns.indexOf(c.name, 0));
  for (int i = 0; i < source.size(); ++i) {
    if (source[i] >= 0) continue;
    for (int j = 0; j < result.columns.size(); ++j)
      if (result.columns[j].compare(columns[std::size_t(i)].name, Qt::CaseInsensitive) == 0) source[i] = j;
  }
  for (const QVariantList& row : result.rows) {
    QVariantList values;
    for (int s : source) values << (s >= 0 && s < row.size() ? row[s] : QVariant());
    rows.push_back(values);
  }
}

QString TReportTable::PlainValue(int column, const QVariant& value) const {
  if (value.isNull()) return {};
  switch (columns[std::size_t(column)].kind) {
    case TColumnKind::Count:
      return QString::number(std::llround(value.toString().toDouble()));
    case TColumnKind::Size:
      return QString::number(value.toString().toDouble(), 'f', 2);
    case TColumnKind::Duration:
      return QString::number(WholeSeconds(value));
    case TColumnKind::Day: {
      const QDate day = DateOfValue(value);
      return day.isValid() ? day.toString(Qt::ISODate) : QString();
    }
    case TColumnKind::Time:
      return TimeValueText(value);
    case TColumnKind::Slot:
      return SlotText(groupBy, value);
    case TColumnKind::Log:
      return DecodedLogText(value);
    case TColumnKind::Text:
    case TColumnKind::Name:
      break;
  }
  return value.toString();
}

QString TReportTable::DisplayValue(int column, const QVariant& value) const {
  switch (columns[std::size_t(column)].kind) {
    case TColumnKind::Name:
      return NameText(value);
    case TColumnKind::Count:
      return value.isNull() ? QString() : CountText(value.toString().toDouble());
    case TColumnKind::Size:
      return value.isNull() ? QString() : SizeText(value.toString().toDouble());
    case TColumnKind::Duration:
      return value.isNull() ? QString() : DurationText(WholeSeconds(value));
    default:
      return PlainValue(column, value);
  }
}

namespace {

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
  for (const TReportColumn& c : columns) header << csvField(c.name);
  lines << header.join(QLatin1Char(','));
  for (const QVariantList& row : rows) {
    QStringList fields;
    for (int c = 0; c < int(columns.size()); ++c) fields << csvField(PlainValue(c, row.value(c)));
    lines << fields.join(QLatin1Char(','));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TReportTable::Json() const {
  QJsonArray array;
  for (const QVariantList& row : rows) {
    QJsonObject object;
    for (int c = 0; c < int(columns.size()); ++c) {
      const QVariant& v = row.value(c);
      const QString plain = PlainValue(c, v);
      QJsonValue value = plain;
      if (v.isNull())
        value = QJsonValue::Null;
      else if (columns[std::size_t(c)].kind == TColumnKind::Count ||
               columns[std::size_t(c)].kind == TColumnKind::Duration)
        value = plain.toLongLong();
      else if (columns[std::size_t(c)].kind == TColumnKind::Size)
        value = plain.toDouble();
      object.insert(columns[std::size_t(c)].name, value);
    }
    array.append(object);
  }
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString TReportTable::Table() const {
  const int n = int(columns.size());
  std::vector<QStringList> cells;
  QStringList titles;
  for (const TReportColumn& c : columns) titles << c.title;
  cells.push_back(titles);
  for (const QVariantList& row : rows) {
    QStringList line;
    for (int c = 0; c < n; ++c) line << DisplayValue(c, row.value(c));
    cells.push_back(line);
  }
  if (totalsRow) {
    TQueryResult asResult;
    QStringList summed;
    for (const TReportColumn& c : columns) {
      asResult.columns << c.name;
      if (c.summed) summed << c.name;
    }
    asResult.rows = rows;
    const QVector<double> totals = ColumnTotals(asResult, summed);
    QStringList line;
    for (int c = 0; c < n; ++c) {
      const TReportColumn& column = columns[std::size_t(c)];
      if (c == 0)
        line << totalsLabel;
      else if (!column.summed)
        line << QString();
      else if (column.kind == TColumnKind::Duration)
        line << DurationText(static_cast<long long>(totals[c]));
      else if (column.kind == TColumnKind::Size && !wholeSizeTotals)
        line << SizeText(totals[c]);
      else
        line << CountText(totals[c]);
    }
    cells.push_back(line);
  }
  QVector<int> widths(n, 0);
  for (const QStringList& line : cells)
    for (int c = 0; c < n; ++c) widths[c] = std::max<int>(widths[c], int(line.value(c).size()));
  QString out;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    QStringList padded;
    for (int c = 0; c < n; ++c) {
      const TColumnKind kind = columns[std::size_t(c)].kind;
      const bool right = r > 0 && (kind == TColumnKind::Count || kind == TColumnKind::Size ||
                                   kind == TColumnKind::Duration);
      padded << (right ? cells[r].value(c).rightJustified(widths[c]) : cells[r].value(c).leftJustified(widths[c]));
    }
    out += padded.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    if (r == 0 || (totalsRow && r + 2 == cells.size())) {
      QStringList rule;
      for (int w : widths) rule << QString(w, QLatin1Char('-'));
      out += rule.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
  }
  return out;
}

}  // namespace kvt
