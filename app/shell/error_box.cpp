/*
 * Shows errors in a critical message box titled with the application's name.
 */
#include "app/shell/error_box.h"

#include <QMessageBox>

namespace kvt {

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

}  // namespace kvt
