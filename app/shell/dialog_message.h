#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace kvt {

// How the small dialogs (data sources, archive) show their messages. By default a message box;
// tests install their own function so that nothing waits on a modal box.
// User-interface thread only.
struct TDialogMessage {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption;
  QString text;
};
using TDialogMessageFunction = std::function<void(QWidget* parent, const TDialogMessage& message)>;

// Replaces the function; an empty one restores the message boxes. Returns the previous one.
TDialogMessageFunction SetDialogMessageFunction(TDialogMessageFunction function);

void ShowDialogMessage(QWidget* parent, const TDialogMessage& message);
// An error in the application's standard error box (its title as caption, an error icon).
void ShowDialogError(QWidget* parent, const QString& text);

}  // namespace kvt
