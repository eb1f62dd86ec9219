#include "app/reports/background_query.h"

#include <QToolButton>
#include <QWidget>

#include "app/reports/list_window.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"

namespace kvt {

void QueryInBackground(QWidget* window, const QString& sql, std::function<void(const TQueryResult& result)> done,
                       std::function<void(const QString& error)> failed) {
  DM().cnn.QueryAsync(sql, {}, window,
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
