#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "db/result_rows.h"

namespace kvt {

class TChunkedResultModel;

// What the clipboard text of a result is made of, taken from the model on its thread so the text
// can be built on another one: the titles of the given model columns (in their order), the rows
// (shared with the model's, not copied) and each value's text (by default the model's formatter
// of the column, copied; a valueText given must only read its arguments).
using TCopyValueText = std::function<QString(int column, const QVariant& value)>;
struct TResultCopySource {
  QList<int> columns;
  QStringList titles;
  TResultRows rows;
  TCopyValueText valueText;
};
TResultCopySource ResultCopySource(const TChunkedResultModel& model, const QList<int>& columns,
                                   TCopyValueText valueText = {});

// The text as UTF-8: the titles, then one line per row, values tab-separated. A million rows
// make 140 MB or so; as a QString it would be twice that.
QByteArray ResultCopyText(const TResultCopySource& source);

// Builds the text on a thread of the global pool, so a million rows never hold the user-interface
// thread; done gets it on receiver's thread, unless receiver is gone by then.
void BuildResultCopyText(TResultCopySource source, QObject* receiver,
                         std::function<void(const QByteArray& utf8)> done);

}  // namespace kvt
