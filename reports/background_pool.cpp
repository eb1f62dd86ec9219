/*
 * The application's own pool, kept apart from Qt's global pool.
 */
#include "reports/background_pool.h"

#include <QThreadPool>

namespace kvt {

QThreadPool* BackgroundPool() {
  static QThreadPool pool;
  return &pool;
}

}  // namespace kvt
