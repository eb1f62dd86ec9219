#pragma once

#include <QList>
#include <QString>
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

}  // namespace kvt
