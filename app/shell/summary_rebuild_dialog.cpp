/*
 * Drives one summary rebuild from a modal dialog. Run starts the rebuild on a worker thread and
 * blocks in exec() while progress arrives as queued calls to setProgress. Cancel, Escape or
 * closing the dialog emit cancelRequested, which asks the rebuild to stop. The worker's finished
 * signal sets finished_ and accepts the dialog, and Run then turns the outcome into a closing text
 * or a TError.
 */
#include "app/shell/summary_rebuild_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>

#include "app/shell/localizer.h"
#include "core/kvt_error.h"
#include "db/summary_rebuild.h"

namespace kvt {

TSummaryRebuildDialog::TSummaryRebuildDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frm_SummaryRebuild");
  setWindowTitle("Rebuild summaries");
  // Only the title hint is kept, so the title bar offers no close button and stopping is left to
  // Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setMinimumWidth(420);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(8);
  auto* lbTitle = new QLabel("Summarizing the SMTP rows day by day", this);
  lbTitle->setObjectName("lbTitle");
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  layout->addWidget(lbTitle);
  lbDay = new QLabel(this);
  lbDay->setObjectName("lbDay");
  layout->addWidget(lbDay);
  pbDays = new QProgressBar(this);
  pbDays->setObjectName("pbDays");
  pbDays->setTextVisible(false);
  pbDays->setFixedHeight(14);
  layout->addWidget(pbDays);
  auto* footer = new QHBoxLayout;
  footer->addStretch();
  btCancel = new QPushButton("Cancel", this);
  btCancel->setObjectName("btCancel");
  btCancel->setAutoDefault(false);
  connect(btCancel, &QPushButton::clicked, this, &TSummaryRebuildDialog::btCancelClick);
  footer->addWidget(btCancel);
  layout->addLayout(footer);
  setProgress(0, 0, QString());
  LocalizeForm(this);
}

void TSummaryRebuildDialog::setProgress(int done, int count, const QString& day) {
  lbDay->setText(day.isEmpty() ? QStringLiteral("Preparing...")
                               : QStringLiteral("%1: day %2 of %3").arg(day).arg(done).arg(count));
  // A count of 0 would give the range 0..0, which Qt shows as a busy bar; a range of at least 1
  // keeps the bar empty while preparing.
  pbDays->setRange(0, qMax(count, 1));
  pbDays->setValue(done);
}

QString TSummaryRebuildDialog::Run(Connection& connection) {
  TSummaryRebuild rebuild(connection, std::nullopt, std::nullopt);
  std::atomic<int> dayCount = 0;
  rebuild.OnProgress = [this, &dayCount](const TSummaryRebuild::TProgress& p) {
    // The rebuild calls this on the worker thread. The count is stored atomically for the closing
    // text, and the widgets are updated through a call queued to the dialog's thread with copies
    // of the values.
    dayCount = p.dayCount;
    const QString day = QString::fromStdString(FormatDay(p.day));
    QMetaObject::invokeMethod(
        this, [this, p, day] { setProgress(p.daysDone, p.dayCount, day); }, Qt::QueuedConnection);
  };
  connect(this, &TSummaryRebuildDialog::cancelRequested, this, [&rebuild] { rebuild.Cancel(); });
  std::string error;
  int days = 0;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      days = rebuild.Run();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }));
  connect(worker.get(), &QThread::finished, this, [this] {
    finished_ = true;
    accept();
  });
  worker->start();
  exec();
  // exec() returns on finished, but waiting here still makes sure the worker's writes to days and
  // error are complete before they are read.
  worker->wait();
  if (!error.empty()) throw TError(error);
  if (rebuild.Cancelled())
    return QStringLiteral("Cancelled after %1 of %2 days. Every figure stays exact: days left without summaries "
                          "are answered from the raw rows until the next rebuild.")
        .arg(days)
        .arg(dayCount.load());
  return QStringLiteral("Summaries rebuilt: %1 days.").arg(days);
}

void TSummaryRebuildDialog::btCancelClick() {
  if (!btCancel->isEnabled()) return;
  btCancel->setEnabled(false);
  btCancel->setText("Cancelling...");
  emit cancelRequested();
}

void TSummaryRebuildDialog::reject() {
  if (finished_)
    QDialog::reject();
  else
    btCancelClick();
}

}  // namespace kvt
