#pragma once

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace kvt {

// "Options": how the local domain list is obtained (none, the mail server's API, an address or a
// file). Reads and writes the data module's domain list and settings.
class Tfrm_Options : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Options(QWidget* parent = nullptr);

  // Shows the dialog modally; true when it was closed with "OK".
  static bool ShowOptions(QWidget* parent);

  void btOKClick();

 private:
  void updateFields();

  QTabWidget* pgcOptions = nullptr;
  QRadioButton* rbNone = nullptr;
  QRadioButton* rbAPI = nullptr;
  QRadioButton* rbURL = nullptr;
  QRadioButton* rbFile = nullptr;
  QLineEdit* txtURL = nullptr;
  QLineEdit* txtFile = nullptr;
  QButtonGroup* methods = nullptr;
  QString sSelectDomailListRetrive = QStringLiteral("Select a method to obtain domain list.");
};

}  // namespace kvt
