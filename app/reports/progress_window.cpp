/*
 * Manages the single progress dialog through free functions. ShowProgress creates it over the
 * active window when none exists, resets Cancel, the bar and the text, and shows it; HideProgress
 * deletes it. The dialog ignores close requests and its reject does nothing, so only HideProgress
 * removes it. Cancel only sets a flag, which callers read through ProgressCancelled.
 */
#include "app/reports/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/localizer.h"

namespace kvt {

namespace {

// QPointer turns null when the dialog is deleted, which is how ProgressWindow reports that no
// window is shown.
QPointer<Tfrm_Progress> progressWindow;
bool progressCancelled = false;

// One of eight frames: a ring of dots with one lit.
QPixmap animationFrame(int frame) {
  // Each dot has radius 4 and sits 16 pixels above the centre of the 48-pixel square. Rotating 45
  // degrees after each dot spaces the eight round the ring, with dot 0 at the top.
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(24, 24);
  for (int i = 0; i < 8; ++i) {
    painter.setBrush(i == frame ? QColor(252, 206, 4) : QColor(160, 160, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(0, -16), 4, 4);
    painter.rotate(45);
  }
  return pixmap;
}

}  // namespace

Tfrm_Progress::Tfrm_Progress(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Progress"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setFixedSize(334, 187);
  animation_ = new QLabel(this);
  animation_->setPixmap(animationFrame(0));
  lbFilename = new QLabel(this);
  lbFilename->setObjectName(QStringLiteral("lbFilename"));
  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setRange(0, 100);
  QPalette palette = pb->palette();
  palette.setColor(QPalette::Base, QColor(4, 2, 4));
  palette.setColor(QPalette::Highlight, QColor(252, 206, 4));
  pb->setPalette(palette);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* top = new QHBoxLayout;
  top->addWidget(animation_);
  top->addWidget(lbFilename, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pb);
  layout->addWidget(btCancel, 0, Qt::AlignHCenter);
  frames_ = new QTimer(this);
  frames_->setInterval(1000);
  // Once a second the next frame is drawn, with frame 7 wrapping back to 0.
  connect(frames_, &QTimer::timeout, this, [this] { animation_->setPixmap(animationFrame(frame_ = (frame_ + 1) % 8)); });
  frames_->start();
  connect(btCancel, &QPushButton::clicked, this, &Tfrm_Progress::btCancelClick);
  LocalizeForm(this);
  lbFilename->setText(LocalizedString(this, QStringLiteral("sInitializing"), QStringLiteral("Initializing...")));
}

void Tfrm_Progress::btCancelClick() { progressCancelled = true; }

// Ignoring the event keeps the window open when a close comes from the title bar or the system.
void Tfrm_Progress::closeEvent(QCloseEvent* event) { event->ignore(); }

Tfrm_Progress* ProgressWindow() { return progressWindow; }
bool ProgressCancelled() { return progressCancelled; }

void ShowProgress(const QString& caption, int maximum, bool showCancel) {
  progressCancelled = false;
  // An existing window is reused with its original parent; only its caption, Cancel button, bar
  // and text are reset.
  if (!progressWindow) progressWindow = new Tfrm_Progress(QApplication::activeWindow());
  progressWindow->setWindowTitle(caption);
  progressWindow->btCancel->setVisible(showCancel);
  progressWindow->pb->setValue(0);
  progressWindow->pb->setMaximum(maximum);
  progressWindow->show();
  // repaint paints at once, unlike update, so the window and its text show even if no event loop
  // runs before the caller's next step.
  progressWindow->repaint();
  progressWindow->lbFilename->setText(
      LocalizedString(progressWindow, QStringLiteral("sInitializing"), QStringLiteral("Initializing...")));
  progressWindow->repaint();
}

void HideProgress() {
  // Deleting through the QPointer also nulls it. processEvents then lets pending events run with
  // the window gone.
  if (progressWindow) delete progressWindow.data();
  QApplication::processEvents();
}

}  // namespace kvt
