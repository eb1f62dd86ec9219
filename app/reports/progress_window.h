#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvt {

// The busy window of the statistics reports: an animation, a text, a bar and Cancel. At most
// one exists (ProgressWindow()); the user cannot close it. User-interface thread only.
class Tfrm_Progress : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Progress(QWidget* parent = nullptr);

  QLabel* lbFilename;
  QProgressBar* pb;
  QPushButton* btCancel;

  void btCancelClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

 private:
  QLabel* animation_;
  QTimer* frames_;
  int frame_ = 0;
};

// The window while shown, else null.
Tfrm_Progress* ProgressWindow();
// Set by Cancel, cleared by ShowProgress.
bool ProgressCancelled();

void ShowProgress(const QString& caption, int maximum, bool showCancel);
void HideProgress();

}  // namespace kvt
