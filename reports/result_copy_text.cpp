#include "reports/result_copy_text.h"

#include <QStringList>

#include "reports/chunked_result_model.h"

namespace kvt {

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns) {
  return ResultCopyText(model, rows, columns,
                        [&model](int column, const QVariant& value) { return model.formatValue(column, value); });
}

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns, const TCopyValueText& valueText) {
  QStringList lines;
  QStringList heading;
  for (int c : columns) heading << model.headerData(c, Qt::Horizontal).toString();
  lines << heading.join(QLatin1Char('\t'));
  for (const QVariantList& row : rows) {
    QStringList values;
    for (int c : columns) values << valueText(c, row.value(c));
    lines << values.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace kvt
