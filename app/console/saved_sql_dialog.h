#pragma once

#include <QDialog>
#include <QStringList>

#include "app/console/sql_history.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kvt {

// "Saved SQL": opens or saves a named query of the saved queries. It works on a private copy of
// SavedQueries; renames, deletions and re-tagging reach SavedQueries and "saved.dat" only when
// the dialog ends with OK. User-interface thread only.
class Tfrm_SavedSQL : public QDialog {
  Q_OBJECT

 public:
  enum TMode { mdOpen, mdSave };

  // syntax is the caller's dialect: the list shows its queries first and a save proposes it.
  // Open mode: true on OK, with the position in SavedQueries of the chosen query.
  static bool OpenQuery(QWidget* owner, TSQLSyntax syntax, int& index);
  // Save mode with the editor's lines: true on OK, with the position of the saved query.
  static bool SaveQuery(QWidget* owner, const QStringList& lines, TSQLSyntax syntax, int& index);

  Tfrm_SavedSQL(TMode mode, const QStringList& source, TSQLSyntax syntax, QWidget* owner = nullptr);

  // Handlers.
  void cmbSQLSyntaxShowChange();
  void lstvChange();
  void lstvSaveChange();
  void lstvDblClick();
  void lstvEdited(QTreeWidgetItem* row, int column);
  void btDeleteClick();
  void popSQLSyntaxClick(TSQLSyntax syntax);
  void btOKClick();
  void btOKSaveClick();

  // The list being edited, and the position of the result (valid after OK).
  TSQLHistory& list() { return list_; }
  int ResultIndex() const { return resultIndex_; }
  // The query of a row.
  TSQLHistoryItem* queryOf(QTreeWidgetItem* row) const;

  QComboBox* cmbSQLSyntaxShow;
  QTreeWidget* lstv;
  QMenu* pop;
  QAction* popSQLSyntaxMySQL;
  QAction* popSQLSyntaxMSAccess;
  QAction* popSQLSyntaxMSSQLServer;
  QAction* popSQLSyntaxSQLite;
  QWidget* pnlSave;
  QLineEdit* txtName;
  QComboBox* cmbSQLSyntax;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btDelete;

 private:
  void fillList();
  // The selected row's name and syntax into the save fields.
  void copyRowToSaveFields();
  // Ends with OK: the private list becomes SavedQueries and "saved.dat" is written.
  void finish(int index);

  TMode mode_;
  QStringList source_;
  TSQLHistory list_;
  int resultIndex_ = -1;
  bool filling_ = false;
};

}  // namespace kvt
