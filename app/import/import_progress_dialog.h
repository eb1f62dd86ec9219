#pragma once

#include <QDialog>

#include "app/import/import_job.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kvt {

// Shows a running import: the file, the share of it done, the rows stored, and "Cancel", which
// asks the job to stop at its next line. It closes only through finish(), when the job has
// ended; Escape and the close box also just ask for the cancel. User-interface thread only.
class TImportProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TImportProgressDialog(QWidget* parent = nullptr);

  void setProgress(const TImportProgress& progress);
  // For work without steps to show (deleting a day, creating the tables): a title, a text, a
  // running bar and no Cancel (the work ends by itself; its statements are not stopped).
  void showBusy(const QString& title, const QString& text);
  // Closes the dialog (the job has ended).
  void finish();
  // What "Cancel" does; also callable by program.
  void btCancelClick();

  void reject() override;

 signals:
  void cancelRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* lbTitle = nullptr;
  QLabel* lbFile = nullptr;
  QLabel* lbFileCount = nullptr;
  QProgressBar* pbFile = nullptr;
  QLabel* lbRows = nullptr;
  QPushButton* btCancel = nullptr;
  bool finished_ = false;
};

}  // namespace kvt
