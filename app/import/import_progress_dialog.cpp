/*
 * Shows a running import in a modal dialog whose title bar lacks the usual window buttons.
 * setProgress is fed with copies of TImportProgress, and showBusy turns the dialog into a running
 * bar without Cancel. finished_ is set only by finish. Until then Escape and the close box are
 * turned into the same cancel request as the button, so the dialog closes only after the job has
 * ended.
 */
#include "app/import/import_progress_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include "app/shell/localizer.h"

namespace kvt {

TImportProgressDialog::TImportProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frm_ImportProgress");
  setWindowTitle("Importing logs");
  // CustomizeWindowHint with only WindowTitleHint keeps the title and drops the system's close and
  // minimize buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setMinimumWidth(460);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout;
  lbTitle = new QLabel("Reading log file", this);
  lbTitle->setObjectName("lbTitle");
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  header->addWidget(lbTitle);
  header->addStretch();
  lbFileCount = new QLabel(this);
  lbFileCount->setObjectName("lbFileCount");
  lbFileCount->setStyleSheet("color: palette(mid);");
  header->addWidget(lbFileCount);
  layout->addLayout(header);

  lbFile = new QLabel(this);
  lbFile->setObjectName("lbFile");
  lbFile->setTextFormat(Qt::PlainText);
  lbFile->setMinimumWidth(420);
  layout->addWidget(lbFile);

  pbFile = new QProgressBar(this);
  pbFile->setObjectName("pbFile");
  // A range of 0 to 1000 shows the file's share in tenths of a percent.
  pbFile->setRange(0, 1000);
  pbFile->setValue(0);
  pbFile->setTextVisible(false);
  pbFile->setFixedHeight(14);
  layout->addWidget(pbFile);

  auto* footer = new QHBoxLayout;
  lbRows = new QLabel(this);
  lbRows->setObjectName("lbRows");
  footer->addWidget(lbRows);
  footer->addStretch();
  btCancel = new QPushButton("Cancel", this);
  btCancel->setObjectName("btCancel");
  btCancel->setAutoDefault(false);
  connect(btCancel, &QPushButton::clicked, this, &TImportProgressDialog::btCancelClick);
  footer->addWidget(btCancel);
  layout->addSpacing(4);
  layout->addLayout(footer);

  // An empty progress shows "Preparing...", no file count, an empty bar and "Rows stored: 0".
  setProgress({});
  LocalizeForm(this);
}

void TImportProgressDialog::setProgress(const TImportProgress& progress) {
  // The middle of a long path matters least: the folder's start and the file name stay.
  const QString name = progress.fileName.isEmpty() ? QStringLiteral("Preparing...") : progress.fileName;
  // Before the first layout the label may still be narrow, so the text is elided to at least 420
  // pixels.
  lbFile->setText(lbFile->fontMetrics().elidedText(name, Qt::ElideMiddle, qMax(lbFile->width(), 420)));
  lbFile->setToolTip(progress.fileName);
  lbFileCount->setText(progress.fileCount > 1
                           ? QStringLiteral("File %1 of %2").arg(progress.fileNumber).arg(progress.fileCount)
                           : QString());
  // For example, 250 of 1000 bytes gives 250. A size of zero gives 0 instead of dividing, and
  // qBound caps reads that run past the size.
  const int share =
      progress.fileSize == 0 ? 0 : static_cast<int>(progress.bytesRead * 1000 / progress.fileSize);
  pbFile->setValue(qBound(0, share, 1000));
  lbRows->setText(QStringLiteral("Rows stored: ") + QLocale().toString(progress.rowsStored));
}

void TImportProgressDialog::showBusy(const QString& title, const QString& text) {
  setWindowTitle(title);
  lbTitle->setText(title);
  lbFile->setText(text);
  lbFileCount->clear();
  lbRows->clear();
  // A range of 0 to 0 makes the bar run as a busy indicator.
  pbFile->setRange(0, 0);  // the bar runs without a share
  btCancel->hide();
}

void TImportProgressDialog::finish() {
  finished_ = true;
  accept();
}

void TImportProgressDialog::btCancelClick() {
  // Repeated clicks, Escape presses or close attempts therefore emit cancelRequested only once.
  if (!btCancel->isEnabled()) return;
  btCancel->setEnabled(false);
  btCancel->setText("Cancelling...");
  emit cancelRequested();
}

void TImportProgressDialog::reject() {
  if (finished_)
    QDialog::reject();
  else
    btCancelClick();
}

void TImportProgressDialog::closeEvent(QCloseEvent* event) {
  // Before finish, the close is refused and becomes a cancel request instead.
  if (finished_) return QDialog::closeEvent(event);
  event->ignore();
  btCancelClick();
}

}  // namespace kvt
