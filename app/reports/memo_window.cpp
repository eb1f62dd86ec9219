/*
 * Implements a read-only, unwrapped monospace text window that deletes itself on close and keeps
 * its geometry in the user settings. Escape in the text closes it. It also closes when another
 * window of the program becomes active after it has been active. ShowTextWindow creates and shows
 * one and returns it, and the window's own close frees it.
 */
#include "app/reports/memo_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/shell/data_module.h"
#include "app/shell/localizer.h"

namespace kvt {

namespace {
const char* const kPlacementKey = "Tfrm_Memo/geometry";
}

Tfrm_Memo::Tfrm_Memo(QWidget* owner) : QWidget(owner, Qt::Window) {
  // With this attribute the destructor runs on close, and that is where the geometry is saved.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("WhoIs"));
  mem = new QPlainTextEdit(this);
  mem->setObjectName(QStringLiteral("mem"));
  mem->setReadOnly(true);
  mem->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(13);
  mem->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mem);
  mem->installEventFilter(this);
  resize(560, 420);
  // An empty stored value, as on first use, keeps the 560 by 420 size set above.
  if (const QByteArray geometry = OpenUserSettings()->value(kPlacementKey).toByteArray(); !geometry.isEmpty())
    restoreGeometry(geometry);
  LocalizeForm(this);
}

Tfrm_Memo::~Tfrm_Memo() { OpenUserSettings()->setValue(kPlacementKey, saveGeometry()); }

void Tfrm_Memo::setText(const QString& text) { mem->setPlainText(text); }
QString Tfrm_Memo::text() const { return mem->toPlainText(); }

bool Tfrm_Memo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mem && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Tfrm_Memo::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // Another window of the program taking the focus closes it (switching programs does not).
  if (isActiveWindow())
    wasActive_ = true;
  else if (wasActive_ && isVisible() && QApplication::activeWindow())
    close();
}

Tfrm_Memo* ShowTextWindow(QWidget* owner, const QString& text) {
  auto* window = new Tfrm_Memo(owner);
  // If setting the text or showing the window throws, the window is deleted before the exception
  // is rethrown, since no caller holds the pointer yet.
  try {
    window->setText(text);
    window->show();
  } catch (...) {
    delete window;
    throw;
  }
  return window;
}

}  // namespace kvt
