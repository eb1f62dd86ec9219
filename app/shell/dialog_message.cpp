/*
 * Sends the small dialogs' messages to an installed function when one is set, otherwise to a
 * message box; the function sits in one function-local static that every show call reads anew.
 */
#include "app/shell/dialog_message.h"

#include <QApplication>
#include <utility>

#include "app/shell/error_box.h"

namespace kvt {

namespace {

TDialogMessageFunction& CurrentFunction() {
  static TDialogMessageFunction function;
  return function;
}

}  // namespace

TDialogMessageFunction SetDialogMessageFunction(TDialogMessageFunction function) {
  return std::exchange(CurrentFunction(), std::move(function));
}

void ShowDialogMessage(QWidget* parent, const TDialogMessage& message) {
  if (const TDialogMessageFunction& function = CurrentFunction()) {
    function(parent, message);
    return;
  }
  QMessageBox box(message.icon, message.caption, message.text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowDialogError(QWidget* parent, const QString& text) {
  if (const TDialogMessageFunction& function = CurrentFunction()) {
    // The error reaches the installed function as a critical message captioned with the
    // application's display name.
    function(parent, {QMessageBox::Critical, QApplication::applicationDisplayName(), text});
    return;
  }
  ShowErrorBox(parent, text);
}

}  // namespace kvt
