#include "reports/result_copy_text.h"

#include <QFutureWatcher>
#include <QStringEncoder>
#include <QtConcurrent/QtConcurrentRun>

#include "reports/background_pool.h"
#include "reports/chunked_result_model.h"

namespace kvt {

namespace {

// Lines measured before the whole text's room is reserved.
constexpr qsizetype kSampleRows = 256;

void appendUtf8(QByteArray& out, QStringEncoder& utf8, QStringView text) {
  const qsizetype at = out.size();
  out.resize(at + utf8.requiredSpace(text.size()));
  const char* end = utf8.appendToBuffer(out.data() + at, text);
  out.truncate(end - out.constData());
}

}  // namespace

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

QByteArray ResultCopyText(const TResultCopySource& source) {
  // One text grown in place (a list of lines joined at the end would hold it twice), its room
  // reserved from the first lines: pages reserved but never written take no memory.
  QByteArray text;
  QStringEncoder utf8(QStringEncoder::Utf8);
  appendUtf8(text, utf8, source.titles.join(QLatin1Char('\t')));
  const qsizetype rows = source.rows.rowCount();
  QVariantList values;
  for (qsizetype r = 0; r < rows; ++r) {
    if (r == kSampleRows) text.reserve(text.size() / r * rows * 9 / 8);
    source.rows.readRow(r, values);
    text += '\n';
    for (qsizetype i = 0; i < source.columns.size(); ++i) {
      if (i > 0) text += '\t';
      appendUtf8(text, utf8, source.valueText(source.columns[i], values.value(source.columns[i])));
    }
  }
  if (text.capacity() > text.size() + text.size() / 8) text.squeeze();
  return text;
}

void BuildResultCopyText(TResultCopySource source, QObject* receiver,
                         std::function<void(const QByteArray& utf8)> done) {
  // A child of the receiver: gone with it, and then nothing is delivered.
  auto* watcher = new QFutureWatcher<QByteArray>(receiver);
  QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, receiver,
                   [watcher, done = std::move(done)] {
                     const QByteArray text = watcher->result();
                     watcher->deleteLater();
                     done(text);
                   });
  watcher->setFuture(
      QtConcurrent::run(BackgroundPool(), [source = std::move(source)] { return ResultCopyText(source); }));
}

}  // namespace kvt
