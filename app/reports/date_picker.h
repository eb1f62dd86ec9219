#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace kvt {

// A date field with a check box in front: unchecked, the date is shown but not used as a filter.
// User-interface thread only.
class TDatePicker : public QWidget {
  Q_OBJECT

 public:
  explicit TDatePicker(bool checked, QWidget* parent = nullptr);

  QDate date() const;
  void setDate(const QDate& date);
  bool isChecked() const;
  void setChecked(bool checked);
  void setMinimumDate(const QDate& date);
  void setMaximumDate(const QDate& date);
  QDate minimumDate() const;
  QDate maximumDate() const;
  void setHint(const QString& hint);

  QCheckBox* checkBox() const { return check_; }
  QDateEdit* edit() const { return edit_; }

 private:
  QCheckBox* check_;
  QDateEdit* edit_;
};

}  // namespace kvt
