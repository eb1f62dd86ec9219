#include "reports/chunked_result_model.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

#include "db/connection.h"
#include "db/statement_error.h"

namespace kvt {

// The open statement. query lives on the connection's worker thread: it is created, read and
// destroyed only inside Connection::Run.
struct TChunkedResultModel::TCursor {
  QString statement;
  std::shared_ptr<Connection> connection;  // set by the first request
  std::unique_ptr<QSqlQuery> query;
  std::atomic<sqlite3*> sqlite{nullptr};
  std::atomic<bool> cancelled{false};
  std::atomic<qlonglong> mysqlThread{0};  // the MySQL connection's id, for KILL QUERY
  bool exhausted = false;  // worker thread only: every row was read
  bool started = false;    // worker thread only: the statement ran once
  qint64 offset = 0;       // worker thread only: rows read so far
};

// What one request hands back to the user-interface thread.
struct TChunkedResultModel::TChunk {
  QStringList columns;  // the first chunk only
  std::vector<QVariantList> rows;
  bool atEnd = false;
  QString error;
};

namespace {

// Rows per request while reading a result to its end: fewer round trips to the worker thread.
constexpr int kFetchAllChunkRows = 4096;

sqlite3* sqliteHandle(const QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
    return *static_cast<sqlite3* const*>(handle.constData());
  return nullptr;
}

}  // namespace

TChunkedResultModel::TChunkedResultModel(Connection& connection, QObject* parent)
    : QAbstractTableModel(parent), connection_(connection) {
  pool_.setMaxThreadCount(1);
  pool_.setExpiryTimeout(-1);
}

TChunkedResultModel::~TChunkedResultModel() {
  cancel();
  pool_.waitForDone();
}

std::shared_ptr<Connection> TChunkedResultModel::cursorConnection() {
  if (connection_.Syntax() != ssMySQL) {
    // Not owned: the shared connection outlives the model.
    return std::shared_ptr<Connection>(&connection_, [](Connection*) {});
  }
  const QString connectionString = connection_.ConnectionString();
  if (!own_ || own_->ConnectionString() != connectionString || !own_->IsOpen()) {
    auto own = std::make_shared<Connection>();
    own->Open(connectionString, ssMySQL);
    own_ = std::move(own);
  }
  return own_;
}

void TChunkedResultModel::open(const QString& statement) {
  dropCursor();
  beginResetModel();
  rows_.clear();
  columns_.clear();
  open_ = false;
  atEnd_ = false;
  endResetModel();
  statement_ = statement;
  cursor_ = std::make_shared<TCursor>();
  cursor_->statement = statement;
  requestChunk(chunkSize_);
}

void TChunkedResultModel::close() {
  dropCursor();
  beginResetModel();
  rows_.clear();
  columns_.clear();
  open_ = false;
  atEnd_ = true;
  endResetModel();
}

void TChunkedResultModel::cancel() {
  if (cursor_ && running_) {
    cursor_->cancelled = true;
    if (sqlite3* handle = cursor_->sqlite.load()) sqlite3_interrupt(handle);
    if (const qlonglong thread = cursor_->mysqlThread.load())
      connection_.ExecuteAsync(QStringLiteral("KILL QUERY %1").arg(thread));  // from another connection
  }
  close();
}

// Later deliveries of the old cursor are ignored; the cursor is closed on the worker thread.
void TChunkedResultModel::dropCursor() {
  ++generation_;
  running_ = false;
  fetchingAll_ = false;
  if (!cursor_) return;
  std::shared_ptr<TCursor> cursor = std::move(cursor_);
  std::shared_ptr<Connection> connection = cursor->connection;
  if (!connection) return;  // never started
  pool_.start([connection, cursor] {
    if (!cursor->query) return;
    try {
      connection->Run([&cursor](QSqlDatabase&) { cursor->query.reset(); });
    } catch (const std::exception&) {
      // The database is closed: the query was finished with it.
    }
    cursor->query.reset();
  });
}

void TChunkedResultModel::fetchAll() {
  if (!open_) return;
  if (atEnd_) {
    QMetaObject::invokeMethod(this, [this] { emit allFetched(); }, Qt::QueuedConnection);
    return;
  }
  fetchingAll_ = true;
  requestChunk(std::max(chunkSize_, kFetchAllChunkRows));  // after the chunk in flight, if any
}

void TChunkedResultModel::requestChunk(int count) {
  if (!cursor_ || running_) return;
  running_ = true;
  std::shared_ptr<TCursor> cursor = cursor_;
  std::shared_ptr<Connection> connection;
  try {
    if (!cursor->connection) cursor->connection = cursorConnection();
    connection = cursor->connection;
  } catch (const std::exception& e) {
    running_ = false;
    atEnd_ = true;
    cursor_.reset();
    const QString error = QString::fromUtf8(e.what());
    QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
    return;
  }
  const unsigned generation = generation_;
  pool_.start([this, connection, cursor, count, generation] {
    auto chunk = std::make_shared<TChunk>();
    try {
      connection->Run([&](QSqlDatabase& db) {
        if (cursor->cancelled) {
          chunk->error = QStringLiteral("Cancelled.");
          return;
        }
        if (cursor->exhausted) {
          chunk->atEnd = true;
          return;
        }
        // Qt's MySQL driver stores a whole result in memory, so MySQL reads page by page
        // ("LIMIT offset,count") instead of through one open cursor.
        const bool paged = db.driverName() == QLatin1String("QMYSQL");
        if (!cursor->query) {
          const bool first = !cursor->started;
          if (first) {
            cursor->sqlite = sqliteHandle(db);
            if (paged) {
              QSqlQuery id(db);
              if (id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next())
                cursor->mysqlThread = id.value(0).toLongLong();
            }
          }
          const QString sql = paged ? cursor->statement + QStringLiteral(" LIMIT %1,%2").arg(cursor->offset).arg(count)
                                    : cursor->statement;
          cursor->started = true;
          cursor->query = std::make_unique<QSqlQuery>(db);
          cursor->query->setForwardOnly(true);
          if (!cursor->query->exec(sql)) {
            chunk->error = StatementErrorText(cursor->query->lastError(), cursor->statement);
            cursor->exhausted = true;
            cursor->query.reset();
            return;
          }
          if (first) {
            const QSqlRecord record = cursor->query->record();
            for (int i = 0; i < record.count(); ++i) chunk->columns << record.fieldName(i);
            if (chunk->columns.isEmpty()) chunk->columns << QString();
          }
        }
        QSqlQuery& query = *cursor->query;
        const int columns = query.record().count();
        while (int(chunk->rows.size()) < count && query.next()) {
          QVariantList row;
          row.reserve(columns);
          for (int i = 0; i < columns; ++i) row.append(query.value(i));
          chunk->rows.push_back(std::move(row));
        }
        cursor->offset += qint64(chunk->rows.size());
        if (int(chunk->rows.size()) < count) {
          if (query.lastError().isValid()) chunk->error = StatementErrorText(query.lastError(), cursor->statement);
          chunk->atEnd = true;
          cursor->exhausted = true;
          cursor->query.reset();  // every row read: free the statement at once
        } else if (paged) {
          cursor->query.reset();  // the next page is a statement of its own
        }
      });
    } catch (const std::exception& e) {
      chunk->error = QString::fromUtf8(e.what());
    }
    // The model outlives this task: its destructor waits for the pool.
    QMetaObject::invokeMethod(this, [this, chunk, generation] { receive(chunk, generation); },
                              Qt::QueuedConnection);
  });
}

void TChunkedResultModel::receive(const std::shared_ptr<TChunk>& chunk, unsigned generation) {
  if (generation != generation_) return;
  const bool first = !open_;
  if (!chunk->error.isEmpty()) {
    running_ = false;
    fetchingAll_ = false;
    atEnd_ = true;
    cursor_.reset();
    emit failed(chunk->error);
    return;
  }
  // running_ stays set while the rows go in, so no view asks for the next chunk in between.
  atEnd_ = chunk->atEnd;
  if (first) {
    beginResetModel();
    columns_ = chunk->columns;
    rows_ = std::move(chunk->rows);
    open_ = true;
    endResetModel();
  } else if (!chunk->rows.empty()) {
    const int from = int(rows_.size());
    beginInsertRows({}, from, from + int(chunk->rows.size()) - 1);
    for (QVariantList& row : chunk->rows) rows_.push_back(std::move(row));
    endInsertRows();
  }
  running_ = false;
  if (atEnd_) cursor_.reset();
  if (first) emit opened();
  emit fetched();
  if (!fetchingAll_ || generation != generation_) return;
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

QVariant TChunkedResultModel::value(int row, int column) const {
  if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= rows_[row].size()) return {};
  return rows_[row][column];
}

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
  return parent.isValid() ? 0 : int(rows_.size());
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
  if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= columns_.size()) return {};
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
      if (provider != roleProviders_.constEnd() && *provider) return (*provider)(value(index.row(), index.column()), role);
      return {};
    }
  }
}

QVariant TChunkedResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columns_.size()) return {};
  return labels_.value(columns_[section].toUpper(), columns_[section]);
}

bool TChunkedResultModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && open_ && !atEnd_ && !running_;
}

void TChunkedResultModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) requestChunk(chunkSize_);
}

}  // namespace kvt
