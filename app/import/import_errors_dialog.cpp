/*
 * Lists the row errors of an import, one tree row per TRowError, in the same order as errors_.
 * Because of that order, a row's index is its error's index. A double-click anywhere on the list
 * is caught by an event filter on the viewport and runs lstErrorsDblClick. That emits
 * openLogRequested, calls the open function with the row's file and line, and closes the dialog.
 * ShowImportErrors runs the dialog modally on a copy of the errors.
 */
#include "app/import/import_errors_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "app/shell/error_box.h"
#include "app/shell/localizer.h"

namespace kvt {

namespace {

// These indexes serve both the header and every row, so their order must match the header labels.
enum TColumn { colLogType, colError, colLine, colFileName };

// The importer names files in the local 8-bit encoding of file names (QFile::encodeName).
QString FileNameOf(const TRowError& error) { return QFile::decodeName(QByteArray::fromStdString(error.FileName)); }

}  // namespace

Tfrm_ImportErrors::Tfrm_ImportErrors(std::vector<TRowError> errors, std::size_t droppedCount, QWidget* parent)
    : QDialog(parent), errors_(std::move(errors)) {
  setObjectName("frm_ImportErrors");
  setWindowTitle("Errors");

  auto* lbTitle = new QLabel("Errors occurred during import operations", this);
  lbTitle->setObjectName("lbTitle");
  QPalette red = lbTitle->palette();
  red.setColor(QPalette::WindowText, QColor(200, 0, 0));
  lbTitle->setPalette(red);
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);

  lstErrors = new QTreeWidget(this);
  lstErrors->setObjectName("lstErrors");
  lstErrors->setRootIsDecorated(false);
  lstErrors->setUniformRowHeights(true);
  lstErrors->setAlternatingRowColors(true);
  lstErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstErrors->setSelectionMode(QAbstractItemView::SingleSelection);
  lstErrors->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstErrors->setHeaderLabels({"Log type", "Error", "Line", "Filename"});
  lstErrors->headerItem()->setTextAlignment(colLine, Qt::AlignCenter);
  // Rows are added in the order of errors_, which lstErrorsDblClick relies on when it maps a row
  // back to its error.
  for (const TRowError& error : errors_) {
    auto* row = new QTreeWidgetItem(lstErrors);
    row->setText(colLogType, QString::fromStdString(LogTypeName(error.LogType)));
    // Log text is bytes: one character per byte, as every text column stores it.
    row->setText(colError, QString::fromLatin1(error.Message.data(), qsizetype(error.Message.size())));
    // The column is narrow, so the full message is also given as the tooltip.
    row->setToolTip(colError, row->text(colError));
    row->setText(colLine, QString::number(error.LineNo));
    row->setTextAlignment(colLine, Qt::AlignCenter);
    row->setText(colFileName, FileNameOf(error));
    row->setToolTip(colFileName, row->text(colFileName));
  }
  lstErrors->header()->setStretchLastSection(true);
  lstErrors->setColumnWidth(colLogType, 60);
  lstErrors->setColumnWidth(colError, 200);
  lstErrors->resizeColumnToContents(colLine);
  lstErrors->setColumnWidth(colFileName, 300);
  // Mouse events reach the tree's viewport, not the tree itself, so the filter goes there.
  lstErrors->viewport()->installEventFilter(this);

  lbDropped = new QLabel(this);
  lbDropped->setObjectName("lbDropped");
  // The count is formatted with the locale's digit grouping; in an English locale, 12345 shows as
  // "12,345". The label is hidden when the count is zero.
  lbDropped->setText(LocalizedString(this, "sDroppedErrors",
                                     "%1 more errors are not listed; the activity log has every error.")
                         .arg(QLocale().toString(qulonglong(droppedCount))));
  lbDropped->setVisible(droppedCount > 0);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btClose = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  btClose->setObjectName("btClose");
  btClose->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(lbTitle);
  layout->addWidget(lstErrors, 1);
  layout->addWidget(lbDropped);
  layout->addWidget(buttons);
  resize(680, 360);

  // This runs after every widget is named, so the language file finds the labels and the grid's
  // headers.
  LocalizeForm(this);
  TLocalizer::instance().localizeGrid(this, lstErrors);
}

void Tfrm_ImportErrors::lstErrorsDblClick() {
  QTreeWidgetItem* row = lstErrors->currentItem();
  // The current item can exist without being selected; the dialog then closes without opening
  // anything.
  if (row != nullptr && row->isSelected()) {
    const TRowError& error = errors_.at(static_cast<std::size_t>(lstErrors->indexOfTopLevelItem(row)));
    const QString fileName = FileNameOf(error);
    QString failure;
    {
      TWaitCursor wait;
      emit openLogRequested(fileName, error.LineNo);
      try {
        // An exception thrown while opening the log is shown as an error box rather than escaping
        // the dialog.
        if (openLog_) openLog_(fileName, error.LineNo, errors_);
      } catch (const std::exception& exception) {
        failure = QString::fromUtf8(exception.what());
      }
    }
    if (!failure.isEmpty()) ShowErrorBox(this, failure);
  }
  accept();
}

bool Tfrm_ImportErrors::eventFilter(QObject* watched, QEvent* event) {
  // Anywhere on the list: the press before it has already selected the row under the mouse.
  if (watched == lstErrors->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    lstErrorsDblClick();
    // Returning true consumes the double-click, so the tree's own double-click handling does not
    // run as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ShowImportErrors(QWidget* parent, const std::vector<TRowError>& errors, TOpenLogFunction openLog,
                      std::size_t droppedCount) {
  // The constructor takes the vector by value, so the dialog keeps its own copy for the open
  // function.
  Tfrm_ImportErrors dialog(errors, droppedCount, parent);
  dialog.setOpenLogFunction(std::move(openLog));
  dialog.exec();
}

}  // namespace kvt
