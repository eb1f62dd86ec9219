/*
 * Lets the user either pick a saved query to open, or name and tag the editor's lines to save. The
 * dialog works on a deep copy of SavedQueries held in list_. Each tree row stores the raw address
 * of its item in list_, and handlers reach the item through queryOf; fillList rebuilds every row
 * when the syntax filter changes. The filling_ flag silences the selection, edit and filter
 * handlers while code changes rows or combo boxes. Only finish, reached from OK or a double click,
 * copies list_ back and accepts; Cancel discards every edit.
 */
#include "app/console/saved_sql_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "core/kvt_error.h"
#include "db/sql_dialect.h"

namespace kvt {

namespace {

// The position in SavedQueries of the query last opened through the dialog, for this run.
int lastOpened = 0;

// Column 0 data role that holds the address of the row's item in list_.
constexpr int kQueryRole = Qt::UserRole;

}  // namespace

// Modal open dialog: index is set only when the dialog is accepted, and false also comes back for
// a negative index.
bool Tfrm_SavedSQL::OpenQuery(QWidget* owner, TSQLSyntax syntax, int& index) {
  Tfrm_SavedSQL dialog(mdOpen, {}, syntax, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  index = dialog.ResultIndex();
  return index >= 0;
}

bool Tfrm_SavedSQL::SaveQuery(QWidget* owner, const QStringList& lines, TSQLSyntax syntax, int& index) {
  Tfrm_SavedSQL dialog(mdSave, lines, syntax, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  index = dialog.ResultIndex();
  return index >= 0;
}

Tfrm_SavedSQL::Tfrm_SavedSQL(TMode mode, const QStringList& source, TSQLSyntax syntax, QWidget* owner)
    : QDialog(owner), mode_(mode), source_(source) {
  setObjectName(QStringLiteral("frm_SavedSQL"));
  setWindowTitle(QStringLiteral("Saved SQL"));
  resize(780, 420);
  list_.CopyFrom(SavedQueries());

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* lbShow = new QLabel(QStringLiteral("Show :"), this);
  lbShow->setObjectName(QStringLiteral("lbShow"));
  cmbSQLSyntaxShow = new QComboBox(this);
  cmbSQLSyntaxShow->setObjectName(QStringLiteral("cmbSQLSyntaxShow"));
  // Index 0 shows every query; index k shows only queries whose syntax has the integer value k-1,
  // as fillList and the constructor assume.
  cmbSQLSyntaxShow->addItems({QStringLiteral("all queries"), QStringLiteral("only MYSQL syntax query"),
                              QStringLiteral("only MSAccess systax query"), QStringLiteral("only SQLServer syntax query"),
                              QStringLiteral("only SQLite syntax query")});
  top->addWidget(lbShow);
  top->addWidget(cmbSQLSyntaxShow);
  top->addStretch(1);
  layout->addLayout(top);

  lstv = new QTreeWidget(this);
  lstv->setObjectName(QStringLiteral("lstv"));
  lstv->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("SQL Syntax"), QStringLiteral("SQL")});
  lstv->setRootIsDecorated(false);
  lstv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstv->setSelectionMode(QAbstractItemView::SingleSelection);
  // Any column can be edited in place, but lstvEdited keeps only name changes.
  lstv->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  lstv->setAlternatingRowColors(true);
  lstv->setColumnWidth(0, 150);
  lstv->setColumnWidth(1, 100);
  lstv->setColumnWidth(2, 500);
  lstv->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lstv, 1);

  pop = new QMenu(this);
  pop->setObjectName(QStringLiteral("pop"));
  // Each action re-tags the current query through popSQLSyntaxClick, inside RunGuarded like the
  // other handlers that can throw.
  auto retag = [this](const char* name, const QString& text, TSQLSyntax syntax) {
    QAction* action = pop->addAction(text, this, [this, syntax] { RunGuarded(this, [this, syntax] { popSQLSyntaxClick(syntax); }); });
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  popSQLSyntaxMySQL = retag("popSQLSyntaxMySQL", QStringLiteral("MySQL syntax"), ssMySQL);
  popSQLSyntaxMSAccess = retag("popSQLSyntaxMSAccess", QStringLiteral("MS Access syntax"), ssMSAccess);
  popSQLSyntaxMSSQLServer = retag("popSQLSyntaxMSSQLServer", QStringLiteral("MS SQL syntax"), ssMSSQLServer);
  popSQLSyntaxSQLite = retag("popSQLSyntaxSQLite", QStringLiteral("SQLite syntax"), ssSQLite);
  connect(lstv, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pop->popup(lstv->viewport()->mapToGlobal(at)); });

  pnlSave = new QWidget(this);
  pnlSave->setObjectName(QStringLiteral("pnlSave"));
  auto* saveLayout = new QFormLayout(pnlSave);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  txtName = new QLineEdit(pnlSave);
  txtName->setObjectName(QStringLiteral("txtName"));
  cmbSQLSyntax = new QComboBox(pnlSave);
  cmbSQLSyntax->setObjectName(QStringLiteral("cmbSQLSyntax"));
  cmbSQLSyntax->addItems({QStringLiteral("MYSQL syntax query"), QStringLiteral("MS Access systax query"),
                          QStringLiteral("MS SQL Server syntax query"), QStringLiteral("SQLite syntax query")});
  saveLayout->addRow(QStringLiteral("Nome :"), txtName);
  saveLayout->addRow(QStringLiteral("SQL syntax :"), cmbSQLSyntax);
  layout->addWidget(pnlSave);

  auto* buttons = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  // Save mode enables OK below; open mode enables it only while a row is selected (lstvChange).
  btOK->setEnabled(false);
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btDelete = new QPushButton(QStringLiteral("Delete"), this);
  btDelete->setObjectName(QStringLiteral("btDelete"));
  buttons->addWidget(btDelete);
  buttons->addStretch(1);
  buttons->addWidget(btOK);
  buttons->addWidget(btCancel);
  layout->addLayout(buttons);

  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btDelete, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btDeleteClick(); }); });
  connect(cmbSQLSyntaxShow, &QComboBox::currentIndexChanged, this, &Tfrm_SavedSQL::cmbSQLSyntaxShowChange);
  connect(lstv, &QTreeWidget::itemDoubleClicked, this, &Tfrm_SavedSQL::lstvDblClick);
  connect(lstv, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* row, int column) { RunGuarded(this, [&] { lstvEdited(row, column); }); });

  // The caller's syntax selects its filter entry: value 2 picks show index 3, and a value past the
  // list falls back to 0 (all). filling_ stops this change from rebuilding rows before the buttons
  // are wired; fillList runs at the end instead.
  const int current = static_cast<int>(syntax);
  filling_ = true;
  cmbSQLSyntaxShow->setCurrentIndex(current + 1 < cmbSQLSyntaxShow->count() ? current + 1 : 0);
  filling_ = false;
  if (mode_ == mdSave) {
    // The save syntax combo lists syntaxes in their integer order, so the value is used as the
    // index when it is in range.
    if (current < cmbSQLSyntax->count()) cmbSQLSyntax->setCurrentIndex(current);
    connect(btOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btOKSaveClick(); }); });
    connect(lstv, &QTreeWidget::itemSelectionChanged, this, &Tfrm_SavedSQL::lstvSaveChange);
    btOK->setEnabled(true);
  } else {
    pnlSave->hide();
    connect(btOK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btOKClick(); }); });
    connect(lstv, &QTreeWidget::itemSelectionChanged, this, &Tfrm_SavedSQL::lstvChange);
  }
  fillList();
  LocalizeForm(this);
}

// Null for a null row; the pointer stays valid while its item is in list_.
TSQLHistoryItem* Tfrm_SavedSQL::queryOf(QTreeWidgetItem* row) const {
  if (!row) return nullptr;
  return static_cast<TSQLHistoryItem*>(row->data(0, kQueryRole).value<void*>());
}

void Tfrm_SavedSQL::fillList() {
  // Creating rows and setting their data emit itemChanged and selection signals; filling_ makes
  // those handlers return early.
  filling_ = true;
  lstv->setUpdatesEnabled(false);
  lstv->clear();
  const int show = cmbSQLSyntaxShow->currentIndex();
  QTreeWidgetItem* selected = nullptr;
  for (int i = 0; i < list_.Count(); ++i) {
    TSQLHistoryItem& item = list_.Item(i);
    if (show > 0 && item.SQLSyntax != show - 1) continue;
    auto* row = new QTreeWidgetItem(lstv, {item.Name, SQLSyntaxToStr(item.SQLSyntax), item.Lines.join(QLatin1Char(' '))});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setData(0, kQueryRole, QVariant::fromValue(static_cast<void*>(&item)));
    // The last opened query is selected again if the filter still shows it.
    if (i == lastOpened) selected = row;
  }
  lstv->setUpdatesEnabled(true);
  filling_ = false;
  // Selecting after filling_ is cleared lets the save-mode handler copy that row's name and syntax
  // into the save fields.
  if (selected) lstv->setCurrentItem(selected);
  // OK follows whether a row is still selected after the rebuild.
  if (mode_ == mdOpen) lstvChange();
}

void Tfrm_SavedSQL::cmbSQLSyntaxShowChange() {
  if (!filling_) fillList();
}

void Tfrm_SavedSQL::lstvChange() { btOK->setEnabled(!lstv->selectedItems().isEmpty()); }

void Tfrm_SavedSQL::lstvSaveChange() {
  // Selection changes made while rows are rebuilt are ignored; only the final selection is copied.
  if (filling_) return;
  copyRowToSaveFields();
}

void Tfrm_SavedSQL::copyRowToSaveFields() {
  const TSQLHistoryItem* item = queryOf(lstv->currentItem());
  if (!item || lstv->selectedItems().isEmpty()) return;
  txtName->setText(item->Name);
  // The query's syntax value is used as the combo index, the same order the constructor relies on.
  cmbSQLSyntax->setCurrentIndex(static_cast<int>(item->SQLSyntax));
}

void Tfrm_SavedSQL::lstvDblClick() {
  if (lstv->selectedItems().isEmpty()) return;
  // Save mode saves under the clicked row's name and syntax, as OK does there.
  if (mode_ == mdSave) copyRowToSaveFields();
  // Double clicks arrive without RunGuarded, so the OK action is wrapped here.
  RunGuarded(this, [this] { mode_ == mdSave ? btOKSaveClick() : btOKClick(); });
}

void Tfrm_SavedSQL::lstvEdited(QTreeWidgetItem* row, int column) {
  // Only the name column is kept, and changes made by code while filling_ is set are ignored.
  if (filling_ || column != 0) return;
  TSQLHistoryItem* item = queryOf(row);
  if (!item) throw TError("Error");
  // The name is taken as typed, without the trimming that saving applies.
  item->Name = row->text(0);
}

void Tfrm_SavedSQL::btDeleteClick() {
  QTreeWidgetItem* row = lstv->currentItem();
  if (!row || lstv->selectedItems().isEmpty()) return;
  const QString question =
      LocalizedString(this, QStringLiteral("sDeleteConfirm"), QStringLiteral("Do you want to delete query \"%s\" ?"));
  const QString title = LocalizedString(this, QStringLiteral("sDeleteConfirmTitle"), QStringLiteral("Delete saved query"));
  // The row's name replaces the "%s" in the localized question; any answer but Yes keeps the
  // query.
  if (QMessageBox::question(this, title, QString(question).replace(QLatin1String("%s"), row->text(0)),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The index is read before the row is deleted, since the row holds the only link to its item.
  const int index = list_.IndexOf(queryOf(row));
  delete row;
  if (index >= 0) list_.Delete(index);
  // The rows refer to items by address; those after the deleted one stay valid (unique_ptr).
  if (mode_ == mdOpen) lstvChange();
}

// Re-tags the current query and its row's syntax text; the row stays visible even if the filter
// would now hide it, until the next fillList.
void Tfrm_SavedSQL::popSQLSyntaxClick(TSQLSyntax syntax) {
  QTreeWidgetItem* row = lstv->currentItem();
  TSQLHistoryItem* item = queryOf(row);
  if (!item || lstv->selectedItems().isEmpty()) throw TError("Null value.");
  item->SQLSyntax = syntax;
  // Setting the text emits itemChanged; filling_ makes lstvEdited ignore it.
  filling_ = true;
  row->setText(1, SQLSyntaxToStr(syntax));
  filling_ = false;
}

void Tfrm_SavedSQL::btOKClick() {
  QTreeWidgetItem* row = lstv->currentItem();
  if (!row || lstv->selectedItems().isEmpty()) return;
  // Maps the row to its position in list_, which becomes the position in SavedQueries once finish
  // copies the list.
  const int index = list_.IndexOf(queryOf(row));
  if (index < 0) throw TError("Index out of bound.");
  lastOpened = index;
  finish(index);
}

void Tfrm_SavedSQL::btOKSaveClick() {
  // The name is trimmed; an empty one throws and the dialog stays open.
  const QString name = txtName->text().trimmed();
  if (name.isEmpty())
    throw TError(LocalizedString(this, QStringLiteral("sInvalidName"), QStringLiteral("Invalid name.")).toStdString());
  const auto syntax = static_cast<TSQLSyntax>(cmbSQLSyntax->currentIndex());
  int index = -1;
  // A query of the same syntax whose name matches ignoring case is overwritten after confirmation.
  // Example: typing "daily" over an existing MySQL "Daily" replaces its lines and keeps the name
  // "Daily".
  if (TSQLHistoryItem* existing = list_.FindQuery(name, syntax)) {
    const QString question = LocalizedString(this, QStringLiteral("sOverwriteConfirm"),
                                             QStringLiteral("Query \"%s\" already exists. Overwrite it ?"));
    const QString title = LocalizedString(this, QStringLiteral("sOverwriteConfirmTitle"), QStringLiteral("Save"));
    QMessageBox box(QMessageBox::Warning, title, QString(question).replace(QLatin1String("%s"), name),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the default so Enter does not overwrite; answering No leaves the dialog open.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) return;
    existing->Lines = source_;
    existing->SQLSyntax = syntax;
    index = list_.IndexOf(existing);
  } else {
    TSQLHistoryItem& item = list_.AddQuery(source_);
    item.Name = name;
    item.SQLSyntax = syntax;
    index = list_.Count() - 1;
  }
  finish(index);
}

void Tfrm_SavedSQL::finish(int index) {
  resultIndex_ = index;
  SavedQueries().CopyFrom(list_);
  accept();
  // SavedQueries already holds the new list when the file cannot be written.
  SavedQueries().SaveToFile(SavedQueriesFileName());
}

}  // namespace kvt
