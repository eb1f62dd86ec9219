#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace kvt {

// "Choose the day": the day of a log file whose name carries none. User-interface thread only.
class Tfrm_Calendar : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Calendar(QWidget* parent = nullptr);

  QDate selectedDate() const;
  void setSelectedDate(const QDate& day);

  // Shows the dialog preset to today; true and the chosen day when closed with "OK".
  static bool ChooseDay(QWidget* parent, QDate& day);

 private:
  QCalendarWidget* calDay = nullptr;
};

}  // namespace kvt
