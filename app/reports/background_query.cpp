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

// Holds a window's own connection as the window's child.
class TConnectionHolder : public QObject {
 public:
  TConnectionHolder(std::shared_ptr<Connection> connection, QObject* window)
      : QObject(window), connection(std::move(connection)) {}
  const std::shared_ptr<Connection> connection;
};

}  // namespace

std::shared_ptr<Connection> OpenWindowConnection(QWidget* window, bool readOnly) {
  Connection& shared = DM().cnn;
  const bool open = shared.IsOpen();
  std::shared_ptr<Connection> connection = NewSharedConnection();
  connection->SetReadOnly(readOnly);
  connection->OpenAsync(open ? shared.ConnectionString() : DM().DSN(), open ? shared.Syntax() : DM().SQLSyntax());
  new TConnectionHolder(connection, window);
  return connection;
}

std::shared_ptr<Connection> WindowConnection(const QWidget* window) {
  for (const QObject* object = window; object; object = object->parent())
    for (const QObject* child : object->children())
      if (const auto* holder = dynamic_cast<const TConnectionHolder*>(child)) return holder->connection;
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
