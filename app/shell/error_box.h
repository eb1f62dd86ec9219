#pragma once

#include <QApplication>
#include <QString>
#include <exception>

class QWidget;

namespace kvt {

// The application's standard error box: the application's title as caption, an error icon and
// the message. Exceptions must not cross Qt's event loop, so handlers run their work through
// RunGuarded, which shows an escaping error here and leaves the window as it was.
void ShowErrorBox(QWidget* parent, const QString& message);

// Shows the wait cursor while it lives; restored on every way out.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs fn; an exception is shown in the error box. True when fn ended normally.
template <typename Fn>
bool RunGuarded(QWidget* parent, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(parent, QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorBox(parent, QStringLiteral("Unknown error."));
  }
  return false;
}

}  // namespace kvt
