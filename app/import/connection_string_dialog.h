#pragma once

#include "app/import/data_source_dialog.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace kvt {

// The whole connection string, edited as text and tested: what the import window's "Advanced DSN
// Configuration" opens in place of a system data-link dialog. A string that holds a password is
// shown masked and read-only until "Show password" is ticked. "OK" returns the string as typed,
// untested (the window connects with it and reports failures).
class Tfrm_ConnectionString : public TDataSourceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_ConnectionString(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const override;

  // Replaces the text with a skeleton string of a kind of database.
  void applyTemplate(const QString& connectionString);
  void setPasswordShown(bool shown);

 private:
  QString editorText() const;

  QPlainTextEdit* memConnectionString = nullptr;
  QCheckBox* chkShowPassword = nullptr;
  QLabel* lbMasked = nullptr;
  // The real string while the editor shows it masked.
  QString hiddenText_;
  bool masked_ = false;
};

// Shows the dialog on connectionString; the edited string on "OK", connectionString unchanged
// when cancelled.
QString EditConnectionString(QWidget* parent, const QString& connectionString);

}  // namespace kvt
