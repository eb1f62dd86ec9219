/*
 * Deletes the main window first, then waits up to bound for shared connections to close.
 */
#include "app/shell/application_quit.h"

#include "db/shared_connection.h"

namespace kvt {

bool CloseApplicationWindows(std::unique_ptr<QWidget> mainWindow, std::chrono::milliseconds bound) {
  mainWindow.reset();
  return WaitForSharedConnectionsClosed(bound);
}

}  // namespace kvt
