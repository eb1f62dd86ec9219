#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "db/result_rows.h"

namespace kvt {

class Connection;
class TQueryTask;
struct TQueryChunk;

// The rows of one report statement, fetched in chunks as a view scrolls: a TQueryTask keeps the
// cursor open on the connection's worker thread and reads each chunk there, so the
// user-interface thread never waits; only the rows fetched so far are kept, compactly (see
// TResultRows: a QVariant is made when a view or caller reads a value). open() runs a
// statement again (sorting appends ORDER BY), cancel() interrupts a running one; neither, nor the
// destructor, waits for the database. On MySQL each chunk is a page of its own (see TQueryTask).
// All member functions are to be called from the user-interface thread only.
class TChunkedResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using TFormatter = std::function<QString(const QVariant& value)>;

  // On a connection owned elsewhere that outlives the model.
  explicit TChunkedResultModel(Connection& connection, QObject* parent = nullptr);
  // On a shared connection (a window's own, see db/shared_connection.h).
  explicit TChunkedResultModel(std::shared_ptr<Connection> connection, QObject* parent = nullptr);
  ~TChunkedResultModel() override;

  // The connection of the next open().
  void setConnection(std::shared_ptr<Connection> connection) { connection_ = std::move(connection); }

  void setChunkSize(int rows) { chunkSize_ = rows > 0 ? rows : 1; }
  int chunkSize() const { return chunkSize_; }

  // Closes the current result and starts the statement; opened() follows with the first chunk,
  // or failed() with the database's message.
  void open(const QString& statement);
  // Forgets the result (the view shows nothing).
  void close();
  // Interrupts the running statement (Connection::Interrupt) and forgets the result; failed() is
  // not sent for it.
  void cancel();

  // Reads the open result on to its end, in larger chunks, on the same cursor (the statement is
  // not run again); allFetched() follows, at once when every row is here already. A failure
  // sends failed(); stopFetchingAll() ends it after the chunk being read, keeping the rows.
  void fetchAll();
  void stopFetchingAll() { fetchingAll_ = false; }
  bool isFetchingAll() const { return fetchingAll_; }

  const QString& statement() const { return statement_; }
  bool isOpen() const { return open_; }
  // True from open() until the first chunk, and while a further chunk is being read.
  bool isRunning() const { return running_; }
  bool atEnd() const { return atEnd_; }

  const QStringList& columnNames() const { return columns_; }
  // The column of a field name, in any letter case; -1 when the result has none.
  int columnIndex(const QString& name) const;
  QVariant value(int row, int column) const;
  QVariant value(int row, const QString& name) const;
  // The rows fetched so far. A copy shares them: cheap, and readable on another thread while
  // the model reads on.
  const TResultRows& rows() const { return rows_; }

  // Shown texts: a title per field name and a formatter per field name (display role).
  void setHeaderLabel(const QString& field, const QString& label);
  void setFormatter(const QString& field, TFormatter formatter);
  void setAlignment(const QString& field, Qt::Alignment alignment);
  // Any other role of a field's cells (font, colour, tooltip), from the cell's value.
  using TRoleProvider = std::function<QVariant(const QVariant& value, int role)>;
  void setRoleProvider(const QString& field, TRoleProvider provider);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent = {}) const override;
  void fetchMore(const QModelIndex& parent = {}) override;

  // The display text of a cell (formatter applied).
  QString displayText(int row, int column) const;
  // A value of the column as the column's formatter shows it.
  QString formatValue(int column, const QVariant& value) const;
  // The column's formatter; empty when its values show as their text.
  TFormatter formatter(int column) const { return formatters_.value(fieldOf(column)); }

 signals:
  void opened();
  void failed(const QString& error);
  // After every chunk (the first included).
  void fetched();
  void allFetched();

 private:
  void requestChunk(int count);
  void receive(TQueryChunk& chunk);
  void dropCursor();
  QString fieldOf(int column) const;

  std::shared_ptr<Connection> connection_;
  std::shared_ptr<TQueryTask> task_;
  int chunkSize_ = 256;
  QString statement_;
  bool open_ = false;
  bool running_ = false;
  bool atEnd_ = true;
  bool fetchingAll_ = false;
  QStringList columns_;
  TResultRows rows_;
  QHash<QString, QString> labels_;          // upper-cased field -> title
  QHash<QString, TFormatter> formatters_;   // upper-cased field
  QHash<QString, Qt::Alignment> alignments_;
  QHash<QString, TRoleProvider> roleProviders_;
};

}  // namespace kvt
