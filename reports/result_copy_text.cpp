#include "reports/result_copy_text.h"

#include "reports/chunked_result_model.h"

namespace kvt {

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns) {
  return ResultCopyText(model, rows, columns,
                        [&model](int column, const QVariant& value) { return model.formatValue(column, value); });
}

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns, const TCopyValueText& valueText) {
  // One text grown in place: a list of a million lines joined at the end would hold it twice.
  QString text;
  const auto addLine = [&text, &columns](const auto& valueOf) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      text += valueOf(columns[i]);
    }
  };
  addLine([&model](int c) { return model.headerData(c, Qt::Horizontal).toString(); });
  for (const QVariantList& row : rows) {
    text += QLatin1Char('\n');
    addLine([&](int c) { return valueText(c, row.value(c)); });
  }
  return text;
}

}  // namespace kvt
