#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvt {

// The find dialog, and with a replace field the replace dialog: text, "Match whole word only",
// "Match case", direction. Modeless; it asks its window to act through the signals.
// User-interface thread only.
class TFindReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  TFindReplaceDialog(bool withReplace, QWidget* parent);

  QString findText() const;
  QString replaceText() const;
  bool wholeWord() const;
  bool matchCase() const;
  bool down() const;

  void setFindText(const QString& text);
  void setReplaceText(const QString& text);
  void setOptions(bool down, bool matchCase, bool wholeWord);

 signals:
  void findNext();
  void replace(bool all);

 private:
  QLineEdit* txtFind = nullptr;
  QLineEdit* txtReplace = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QRadioButton* optUp = nullptr;
  QRadioButton* optDown = nullptr;
};

}  // namespace kvt
