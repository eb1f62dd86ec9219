#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kvt {

class Connection;

// "Rebuild summaries": the SMTP summaries of every day rebuilt from the raw rows (TSummaryRebuild)
// on a worker thread, with the day in progress and "Cancel", which stops after that day (the days
// done stay rebuilt). User-interface thread only.
class TSummaryRebuildDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSummaryRebuildDialog(QWidget* parent = nullptr);

  // Runs the rebuild on connection while the dialog shows; returns the closing text (days done,
  // or where it was cancelled). Throws TError with the rebuild's error.
  QString Run(Connection& connection);
  void btCancelClick();
  void reject() override;

 signals:
  void cancelRequested();

 private:
  void setProgress(int done, int count, const QString& day);

  QLabel* lbDay = nullptr;
  QProgressBar* pbDays = nullptr;
  QPushButton* btCancel = nullptr;
  bool finished_ = false;
};

}  // namespace kvt
