#pragma once

#include <QDialog>

#include "app/import/configuration_depot.h"

class QLineEdit;

namespace kvt {

// The small dialog of "New server": "Type the server name (max 4 characters)", an edit of at
// most 4 characters with the proposal selected, "OK" and "Cancel". User-interface thread only.
class TServerNameDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxNameLength = kServerNameLength;

  TServerNameDialog(const QString& proposal, QWidget* parent = nullptr);

  QString name() const;

  // True and the typed name when closed with "OK".
  static bool AskServerName(QWidget* parent, QString& name);

 private:
  QLineEdit* txtName = nullptr;
};

}  // namespace kvt
