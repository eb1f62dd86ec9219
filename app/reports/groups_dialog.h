#pragma once

#include <QDialog>
#include <memory>

#include "reports/account_groups.h"

class QPushButton;
class QTreeWidget;

namespace kvt {

// The list of account groups: add, modify, delete, and choose one (or none) for a search. OK
// writes "groups.dat"; changes stay in GroupList() for the program run in every case.
// User-interface thread only.
class Tfrm_Groups : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Groups(QWidget* parent = nullptr);

  // The chosen group's index in GroupList(), -1 for "None".
  int chosenIndex() const { return chosen_; }

  void btAddClick();
  void btModifyClick();
  void btDeleteClick();
  void btOKClick();
  void btNoneClick();
  void lstvChange();

  QTreeWidget* lstv;
  QPushButton* btAdd;
  QPushButton* btModify;
  QPushButton* btDelete;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btNone;

 private:
  void fill();
  int currentIndex() const;

  int chosen_ = -1;
  QString deleteConfirm_;
};

// Shows the group list modally; true when confirmed, with the chosen index (-1 for none).
bool ChooseGroup(QWidget* owner, int& index);
// Edits a group's name and items modally; true when confirmed (the group is then changed).
bool EditGroup(QWidget* owner, TGroup& group);

// "groups.dat" of the data folder, read at start-up.
QString GroupsFile();
// A damaged file is set aside as "groups.dat.bad"; the message to show, empty when all went well.
QString LoadApplicationGroups();

}  // namespace kvt
