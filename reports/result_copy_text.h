#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace kvt {

class TChunkedResultModel;

// The clipboard text of a result: the titles, then one line per row, values as the model shows
// them (one format per column), tab-separated; only the given model columns, in their order.
// User-interface thread (the model's).
QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns);
// The same with each value's text given by valueText (for texts the window shows outside the grid).
using TCopyValueText = std::function<QString(int column, const QVariant& value)>;
QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns, const TCopyValueText& valueText);

// What the text of a copy is made of, taken from the model on its thread so the text can be
// built on another one: the titles, the rows (shared with the model's) and the value texts
// (the model's formatters copied; a valueText given must only read its arguments).
struct TResultCopySource {
  QList<int> columns;
  QStringList titles;  // of the columns, in their order
  std::vector<QVariantList> rows;
  TCopyValueText valueText;
};
TResultCopySource ResultCopySource(const TChunkedResultModel& model, const QList<int>& columns,
                                   TCopyValueText valueText = {});
QString ResultCopyText(const TResultCopySource& source);

// Builds the text on a thread of the global pool, so a million rows never hold the user-interface
// thread; done gets it on receiver's thread, unless receiver is gone by then.
void BuildResultCopyText(TResultCopySource source, QObject* receiver, std::function<void(const QString& text)> done);

}  // namespace kvt
