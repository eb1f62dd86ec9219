/*
 * Puts a check box and a date edit side by side with no margins and 2 pixels between them. The
 * check box's toggled signal enables or disables the edit, so an unchecked picker still shows its
 * date but cannot be edited. Focus given to the picker goes to the edit. Every accessor passes
 * straight through to one of the two child widgets.
 */
#include "app/reports/date_picker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace kvt {

TDatePicker::TDatePicker(bool checked, QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(this)), edit_(new QDateEdit(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(check_);
  layout->addWidget(edit_);
  check_->setObjectName(QStringLiteral("chk"));
  edit_->setObjectName(QStringLiteral("edit"));
  edit_->setCalendarPopup(true);
  edit_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edit_->setMinimumDate(QDate(1900, 1, 1));
  check_->setChecked(checked);
  // Set by hand because the check box was set before the connection below existed, so that change
  // sent nothing to the edit; later setChecked calls reach it through the connection.
  edit_->setEnabled(checked);
  connect(check_, &QCheckBox::toggled, edit_, &QWidget::setEnabled);
  setFocusProxy(edit_);
}

QDate TDatePicker::date() const { return edit_->date(); }
void TDatePicker::setDate(const QDate& date) { edit_->setDate(date); }
bool TDatePicker::isChecked() const { return check_->isChecked(); }
void TDatePicker::setChecked(bool checked) { check_->setChecked(checked); }
void TDatePicker::setMinimumDate(const QDate& date) { edit_->setMinimumDate(date); }
void TDatePicker::setMaximumDate(const QDate& date) { edit_->setMaximumDate(date); }
QDate TDatePicker::minimumDate() const { return edit_->minimumDate(); }
QDate TDatePicker::maximumDate() const { return edit_->maximumDate(); }

// The hint goes on the picker and on both children, so hovering over either child shows it.
void TDatePicker::setHint(const QString& hint) {
  setToolTip(hint);
  edit_->setToolTip(hint);
  check_->setToolTip(hint);
}

}  // namespace kvt
