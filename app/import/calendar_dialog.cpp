/*
 * A tool-window dialog with a calendar preset to today, closed by OK, by Cancel or by activating a
 * day. ChooseDay runs it modally and hands back the selected day only when it is accepted.
 */
#include "app/import/calendar_dialog.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>

#include "app/shell/localizer.h"

namespace kvt {

Tfrm_Calendar::Tfrm_Calendar(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("frm_Calendar");
  setWindowTitle("Choose the day");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  calDay = new QCalendarWidget(this);
  calDay->setObjectName("calDay");
  calDay->setGridVisible(false);
  calDay->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calDay->setSelectedDate(QDate::currentDate());
  layout->addWidget(calDay);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btOK->setObjectName("btOK");
  btOK->setDefault(true);
  QPushButton* btCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btCancel->setObjectName("btCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Activating a date, by double-click or Enter, accepts at once, so a day can be picked without
  // pressing OK.
  connect(calDay, &QCalendarWidget::activated, this, &QDialog::accept);
  layout->addWidget(buttons);

  LocalizeForm(this);
}

QDate Tfrm_Calendar::selectedDate() const { return calDay->selectedDate(); }

void Tfrm_Calendar::setSelectedDate(const QDate& day) { calDay->setSelectedDate(day); }

// The incoming value of day is ignored, because the dialog always opens on today.
bool Tfrm_Calendar::ChooseDay(QWidget* parent, QDate& day) {
  Tfrm_Calendar dialog(parent);
  // On cancel day keeps its previous value.
  if (dialog.exec() != QDialog::Accepted) return false;
  day = dialog.selectedDate();
  return true;
}

}  // namespace kvt
