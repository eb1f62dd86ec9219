#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvt {

// The editor of one account group: its name and its items, one per line.
// User-interface thread only.
class Tfrm_Group : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Group(QWidget* parent = nullptr);

  // OK is enabled when the memo has a line and the trimmed name is not empty (checked when the
  // memo changes).
  void memChange();

  QLabel* lbName;
  QLineEdit* txtName;
  QPlainTextEdit* mem;
  QPushButton* btOK;
  QPushButton* btCancel;
};

}  // namespace kvt
