#include "app/reports/background_query.h"

#include <QToolButton>
#include <QWidget>

#include "app/reports/list_window.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "db/query_task.h"
#include "db/shared_connection.h"

namespace kvt {

namespace {

// The database the windows' own connections read: the shared connection's while it is open, else
// the one the data module will open.
struct TWindowDatabase {
  QString connectionString;
  TSQLSyntax syntax;
};

TWindowDatabase CurrentDatabase() {
  Connection& shared = DM().cnn;
  if (shared.IsOpen()) return {shared.ConnectionString(), shared.Syntax()};
  return {DM().DSN(), DM().SQLSyntax()};
}

// Holds a window's own connection as the window's child, with the database it was opened on.
class TConnectionHolder : public QObject {
 public:
  TConnectionHolder(bool readOnly, QObject* window) : QObject(window), readOnly_(readOnly) { open(); }

  // The window's connection, opened again on the database the user switched to since (the one
  // before closes on its own once its last statement is done): the window's next statement
  // reads the database the program now shows, not the one the window was opened on.
  std::shared_ptr<Connection> Current() const {
    if (TDM::Exists() && DM().cnn.IsOpen()) {
      const TWindowDatabase now = CurrentDatabase();
      if (now.connectionString != database_.connectionString || now.syntax != database_.syntax) open();
    }
    return connection_;
  }

 private:
  void open() const {
    database_ = CurrentDatabase();
    connection_ = NewSharedConnection();
    connection_->SetReadOnly(readOnly_);
    connection_->OpenAsync(database_.connectionString, database_.syntax);
  }

  const bool readOnly_;
  mutable TWindowDatabase database_;
  mutable std::shared_ptr<Connection> connection_;
};

}  // namespace

std::shared_ptr<Connection> OpenWindowConnection(QWidget* window, bool readOnly) {
  return (new TConnectionHolder(readOnly, window))->Current();
}

std::shared_ptr<Connection> WindowConnection(const QWidget* window) {
  for (const QObject* object = window; object; object = object->parent())
    for (const QObject* child : object->children())
      if (const auto* holder = dynamic_cast<const TConnectionHolder*>(child)) return holder->Current();
  return BorrowConnection(DM().cnn);
}

void QueryInBackground(QWidget* window, const QString& sql, std::function<void(const TQueryResult& result)> done,
                       std::function<void(const QString& error)> failed) {
  TQueryTask::Query(WindowConnection(window), sql, {}, window,
                    [window, done = std::move(done), failed = std::move(failed)](const TQueryResult& result,
                                                                                 const QString& error) {
                      if (!error.isEmpty()) {
                        if (failed)
                          failed(error);
                        else
                          ShowErrorBox(window, error);
                        return;
                      }
                      RunGuarded(window, [&] { done(result); });
                    });
}

void PickFromStatement(QWidget* window, QToolButton* button, const QString& sql, QStringList* cache,
                       std::function<void(const QString& value)> picked) {
  const auto offer = [window, picked](const QStringList& list) {
    int index = -1;
    if (PickFromList(window, list, index)) picked(list.at(index));
  };
  if (cache && !cache->isEmpty()) {
    offer(*cache);
    return;
  }
  button->setEnabled(false);
  window->setCursor(Qt::BusyCursor);
  const auto ready = [window, button] {
    button->setEnabled(true);
    window->unsetCursor();
  };
  QueryInBackground(
      window, sql,
      [cache, offer, ready](const TQueryResult& result) {
        ready();
        QStringList list;
        for (const QVariantList& row : result.rows) list << row.value(0).toString();
        if (cache) *cache = list;
        offer(list);
      },
      [window, ready](const QString& error) {
        ready();
        ShowErrorBox(window, error);
      });
}

}  // namespace kvt
