#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/row_errors.h"

class QLabel;
class QTreeWidget;

namespace kvt {

// Opens the log viewer on a file at a line, marking the lines of errors in it.
using TOpenLogFunction =
    std::function<void(const QString& fileName, qint64 lineNo, const std::vector<TRowError>& errors)>;

// "Errors": the log lines an import could not decode, one row each (log type, error, line,
// file), and below them how many more the error list did not keep. Messages quote log bytes and
// show them as Latin-1. A double-click on a row hands its file and line to the log viewer, then
// closes.
class Tfrm_ImportErrors : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_ImportErrors(std::vector<TRowError> errors, std::size_t droppedCount = 0,
                             QWidget* parent = nullptr);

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
  QLabel* lbDropped = nullptr;
  std::vector<TRowError> errors_;
  TOpenLogFunction openLog_;
};

// Shows the errors modally; openLog is called for a double-clicked row. droppedCount: the errors
// not in the list, by default those RowErrors did not keep.
void ShowImportErrors(QWidget* parent, const std::vector<TRowError>& errors, TOpenLogFunction openLog = {},
                      std::size_t droppedCount = RowErrors.DroppedCount());

}  // namespace kvt
