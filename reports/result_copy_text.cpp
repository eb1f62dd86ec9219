#include "reports/result_copy_text.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "reports/background_pool.h"
#include "reports/chunked_result_model.h"

namespace kvt {

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns) {
  return ResultCopyText(model, rows, columns,
                        [&model](int column, const QVariant& value) { return model.formatValue(column, value); });
}

QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns, const TCopyValueText& valueText) {
  TResultCopySource source{columns, {}, rows, valueText};
  for (const int c : columns) source.titles << model.headerData(c, Qt::Horizontal).toString();
  return ResultCopyText(source);
}

TResultCopySource ResultCopySource(const TChunkedResultModel& model, const QList<int>& columns,
                                   TCopyValueText valueText) {
  TResultCopySource source{columns, {}, model.rows(), std::move(valueText)};
  for (const int c : columns) source.titles << model.headerData(c, Qt::Horizontal).toString();
  if (!source.valueText) {
    // formatValue's choice per column, made here: the copy keeps no reference to the model.
    std::vector<TChunkedResultModel::TFormatter> formatters;
    for (int c = 0; c < model.columnCount(); ++c) formatters.push_back(model.formatter(c));
    source.valueText = [formatters = std::move(formatters)](int column, const QVariant& value) {
      const bool formatted = column >= 0 && column < int(formatters.size()) && formatters[column];
      return formatted ? formatters[column](value) : value.toString();
    };
  }
  return source;
}

QString ResultCopyText(const TResultCopySource& source) {
  // One text grown in place: a list of a million lines joined at the end would hold it twice.
  QString text = source.titles.join(QLatin1Char('\t'));
  for (const QVariantList& row : source.rows) {
    text += QLatin1Char('\n');
    for (qsizetype i = 0; i < source.columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      text += source.valueText(source.columns[i], row.value(source.columns[i]));
    }
  }
  return text;
}

void BuildResultCopyText(TResultCopySource source, QObject* receiver, std::function<void(const QString& text)> done) {
  // A child of the receiver: gone with it, and then nothing is delivered.
  auto* watcher = new QFutureWatcher<QString>(receiver);
  QObject::connect(watcher, &QFutureWatcher<QString>::finished, receiver, [watcher, done = std::move(done)] {
    const QString text = watcher->result();
    watcher->deleteLater();
    done(text);
  });
  watcher->setFuture(
      QtConcurrent::run(BackgroundPool(), [source = std::move(source)] { return ResultCopyText(source); }));
}

}  // namespace kvt
