/*
 * Drives a TQueryTask from the user-interface thread. open() resets the model and starts the task,
 * whose chunks come to receive(): the first chunk resets the model with its columns and rows, and
 * later chunks append rows. The running_ flag lets only one chunk be in flight. Views pull more
 * rows through canFetchMore() and fetchMore(), while fetchAll() chains requests from receive()
 * until the end. The per-field tables for labels, formatters, alignments and role providers are
 * keyed by upper-cased column name and looked up when a cell or header is shown.
 */
#include "reports/chunked_result_model.h"

#include <QMetaObject>
#include <algorithm>

#include "db/connection.h"
#include "db/query_task.h"
#include "db/shared_connection.h"

namespace kvt {

namespace {

// Rows per request while reading a result to its end: fewer round trips to the worker thread.
constexpr int kFetchAllChunkRows = 4096;

}  // namespace

TChunkedResultModel::TChunkedResultModel(Connection& connection, QObject* parent)
    : TChunkedResultModel(BorrowConnection(connection), parent) {}

TChunkedResultModel::TChunkedResultModel(std::shared_ptr<Connection> connection, QObject* parent)
    : QAbstractTableModel(parent), connection_(std::move(connection)) {}

// Never waits: a running statement is stopped and its cursor closed on the connection's thread.
TChunkedResultModel::~TChunkedResultModel() { dropCursor(); }

void TChunkedResultModel::open(const QString& statement) {
  // The old cursor goes first, so no chunk of the old statement can land in the new, empty model.
  dropCursor();
  beginResetModel();
  rows_.clear();
  columns_.clear();
  open_ = false;
  atEnd_ = false;
  endResetModel();
  statement_ = statement;
  // Set at once so isRunning() is true and canFetchMore() false until the first chunk arrives.
  running_ = true;
  task_ = TQueryTask::Open(connection_, statement, chunkSize_, this, [this](TQueryChunk& chunk) { receive(chunk); });
}

void TChunkedResultModel::close() {
  dropCursor();
  beginResetModel();
  rows_.clear();
  columns_.clear();
  open_ = false;
  // Back to the initial true, so a closed model reports no rows left to read.
  atEnd_ = true;
  endResetModel();
}

void TChunkedResultModel::cancel() { close(); }

// Nothing of the old cursor is delivered any more; it is closed on the connection's thread, and
// a statement of it that runs now is stopped.
void TChunkedResultModel::dropCursor() {
  running_ = false;
  fetchingAll_ = false;
  if (!task_) return;
  task_->cancel();
  task_.reset();
}

void TChunkedResultModel::fetchAll() {
  if (!open_) return;
  if (atEnd_) {
    // Queued rather than emitted here, so allFetched() always reaches the caller after fetchAll()
    // has returned, as it does when rows still have to be read.
    QMetaObject::invokeMethod(this, [this] { emit allFetched(); }, Qt::QueuedConnection);
    return;
  }
  fetchingAll_ = true;
  // With the default chunk size of 256, this asks for 4096 rows; while a chunk is in flight,
  // receive() picks up fetchingAll_ instead.
  requestChunk(std::max(chunkSize_, kFetchAllChunkRows));  // after the chunk in flight, if any
}

void TChunkedResultModel::requestChunk(int count) {
  // No task means the result has ended or failed; running_ is cleared again only in receive() or
  // dropCursor().
  if (!task_ || running_) return;
  running_ = true;
  task_->fetch(count);
}

void TChunkedResultModel::receive(TQueryChunk& chunk) {
  // No chunk has arrived yet for this statement while open_ is false.
  const bool first = !open_;
  if (!chunk.error.isEmpty()) {
    running_ = false;
    fetchingAll_ = false;
    atEnd_ = true;
    // Dropping the task ends the cursor; atEnd_ set above keeps fetchMore() from asking again.
    task_.reset();
    emit failed(chunk.error);
    return;
  }
  // running_ stays set while the rows go in, so no view asks for the next chunk in between.
  atEnd_ = chunk.atEnd;
  if (first) {
    beginResetModel();
    columns_ = chunk.columns;
    rows_ = std::move(chunk.rows);
    open_ = true;
    endResetModel();
  } else if (!chunk.rows.isEmpty()) {
    const int from = rowCount();
    // The range is inclusive: with 256 rows held and a chunk of 256, rows 256 to 511 are
    // announced.
    beginInsertRows({}, from, from + int(chunk.rows.rowCount()) - 1);
    rows_.append(chunk.rows);
    endInsertRows();
  }
  running_ = false;
  // Kept so it can be compared after the signals below, since their handlers may replace task_.
  const TQueryTask* task = task_.get();
  if (atEnd_) task_.reset();
  if (first) emit opened();
  emit fetched();
  // A handler may have opened another statement or closed this one.
  if (!fetchingAll_ || (task_ && task_.get() != task)) return;
  if (!atEnd_) {
    requestChunk(std::max(chunkSize_, kFetchAllChunkRows));
    return;
  }
  fetchingAll_ = false;
  emit allFetched();
}

int TChunkedResultModel::columnIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TChunkedResultModel::value(int row, int column) const { return rows_.value(row, column); }

QVariant TChunkedResultModel::value(int row, const QString& name) const { return value(row, columnIndex(name)); }

void TChunkedResultModel::setHeaderLabel(const QString& field, const QString& label) {
  labels_.insert(field.toUpper(), label);
}

void TChunkedResultModel::setFormatter(const QString& field, TFormatter formatter) {
  formatters_.insert(field.toUpper(), std::move(formatter));
}

void TChunkedResultModel::setAlignment(const QString& field, Qt::Alignment alignment) {
  alignments_.insert(field.toUpper(), alignment);
}

QString TChunkedResultModel::fieldOf(int column) const {
  return column >= 0 && column < columns_.size() ? columns_[column].toUpper() : QString();
}

int TChunkedResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.rowCount());
}

int TChunkedResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QString TChunkedResultModel::formatValue(int column, const QVariant& value) const {
  const auto formatter = formatters_.constFind(fieldOf(column));
  if (formatter != formatters_.constEnd() && *formatter) return (*formatter)(value);
  return value.toString();
}

QString TChunkedResultModel::displayText(int row, int column) const { return formatValue(column, value(row, column)); }

void TChunkedResultModel::setRoleProvider(const QString& field, TRoleProvider provider) {
  roleProviders_.insert(field.toUpper(), std::move(provider));
}

QVariant TChunkedResultModel::data(const QModelIndex& index, int role) const {
  // Guards against indexes left over from before a reset; the row store is never read out of
  // range.
  if (!index.isValid() || index.row() >= rows_.rowCount() || index.column() >= columns_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return displayText(index.row(), index.column());
    case Qt::EditRole:
      return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      const auto alignment = alignments_.constFind(fieldOf(index.column()));
      if (alignment != alignments_.constEnd()) return int(*alignment);
      return {};
    }
    default: {
      const auto provider = roleProviders_.constFind(fieldOf(index.column()));
      // A provider with no answer for a role returns an invalid QVariant, which views read as the
      // default.
      if (provider != roleProviders_.constEnd() && *provider) return (*provider)(value(index.row(), index.column()), role);
      return {};
    }
  }
}

QVariant TChunkedResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  // The vertical header shows row numbers counted from 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columns_.size()) return {};
  // Without a label set, the column keeps its own name from the result.
  return labels_.value(columns_[section].toUpper(), columns_[section]);
}

bool TChunkedResultModel::canFetchMore(const QModelIndex& parent) const {
  // False while a chunk is in flight, so fast scrolling cannot stack several requests on the
  // cursor.
  return !parent.isValid() && open_ && !atEnd_ && !running_;
}

void TChunkedResultModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) requestChunk(chunkSize_);
}

}  // namespace kvt
