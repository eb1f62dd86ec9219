#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

namespace kvt {

// The modal pick list of the report windows: a search field that selects the first entry
// starting with the typed text (any case), the list, OK and Cancel. It closes with Cancel when
// it loses the focus. User-interface thread only.
class Tfrm_List : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_List(const QStringList& items, QWidget* parent = nullptr);

  // The selected entry, -1 for none.
  int selectedIndex() const;

  void txtSearchChange(const QString& text);
  void btOKClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void select(int row);

  QLineEdit* txtSearch;
  QListView* lst;
  QPushButton* btOK;
  QPushButton* btCancel;
  QStringListModel* model_;
  QStringList upper_;
  QString noSelection_;
  bool wasActive_ = false;
};

// Shows the list modally over owner; true and the chosen index when confirmed with OK.
bool PickFromList(QWidget* owner, const QStringList& list, int& index);

}  // namespace kvt
