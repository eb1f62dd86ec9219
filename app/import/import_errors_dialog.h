#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "core/row_errors.h"

class QTreeWidget;

namespace kvt {

// Opens the log viewer on a file at a line, marking the lines of errors in it.
using TOpenLogFunction =
    std::function<void(const QString& fileName, qint64 lineNo, const std::vector<TRowError>& errors)>;

// "Errors": the log lines an import could not decode, one row each (log type, error, line,
// file). A double-click on a row hands its file and line to the log viewer, then closes.
class Tfrm_ImportErrors : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_ImportErrors(std::vector<TRowError> errors, QWidget* parent = nullptr);

  const std::vector<TRowError>& errors() const { return errors_; }
  void setOpenLogFunction(TOpenLogFunction openLog) { openLog_ = std::move(openLog); }

  // With a row selected: open the viewer on it (through openLogRequested and the open function);
  // in every case close the dialog.
  void lstErrorsDblClick();

 signals:
  void openLogRequested(const QString& fileName, qint64 lineNo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidget* lstErrors = nullptr;
  std::vector<TRowError> errors_;
  TOpenLogFunction openLog_;
};

// Shows the errors modally; openLog is called for a double-clicked row.
void ShowImportErrors(QWidget* parent, const std::vector<TRowError>& errors, TOpenLogFunction openLog = {});

}  // namespace kvt
