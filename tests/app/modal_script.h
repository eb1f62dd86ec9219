#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

namespace kvt::testing {

// Answers the modal windows a test makes the application open, so no test waits on one: each
// step handles the next modal window that appears (message box or dialog), in order. The progress
// dialogs of an import and of a summary rebuild are left alone (they close themselves). A modal window with no step left is
// rejected and counted in `unexpected`, so a missing step fails the test instead of hanging it.
class TModalScript {
 public:
  using TStep = std::function<void(QWidget* modal)>;

  explicit TModalScript(std::initializer_list<TStep> steps = {}) : steps_(steps) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
  }

  void add(TStep step) { steps_.push_back(std::move(step)); }
  std::size_t remaining() const { return steps_.size(); }

  // Texts of the message boxes met, in order.
  QStringList texts;
  QStringList captions;
  int unexpected = 0;

  // Presses a button of a message box.
  static TStep Press(QMessageBox::StandardButton button) {
    return [button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box && box->button(button))
        box->button(button)->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    };
  }
  // "OK" (or "Yes") of a message box; accept() of any other dialog.
  static TStep Accept() {
    return [](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QAbstractButton* ok = box ? box->button(QMessageBox::Ok) : nullptr;
      if (box && !ok) ok = box->button(QMessageBox::Yes);
      if (ok)
        ok->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->accept();
    };
  }
  static TStep Reject() {
    return [](QWidget* modal) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    };
  }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() == QLatin1String("frm_ImportProgress") ||
        modal->objectName() == QLatin1String("frm_SummaryRebuild"))
      return;
    if (modal->property("kvtScriptHandled").toBool() || !modal->isVisible()) return;
    modal->setProperty("kvtScriptHandled", true);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts << box->text();
      captions << box->windowTitle();
    }
    if (steps_.empty()) {
      ++unexpected;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    TStep step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }

  std::deque<TStep> steps_;
  QTimer timer_;
};

}  // namespace kvt::testing
