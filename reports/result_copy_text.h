#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace kvt {

class TChunkedResultModel;

// The clipboard text of a result: the titles, then one line per row, values as the model shows
// them (one format per column), tab-separated; only the given model columns, in their order.
// User-interface thread (the model's).
QString ResultCopyText(const TChunkedResultModel& model, const std::vector<QVariantList>& rows,
                       const QList<int>& columns);

}  // namespace kvt
