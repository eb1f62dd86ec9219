#pragma once

#include <QListWidget>
#include <QStringList>

class QAction;
class QMenu;

namespace kvt {

// The check list of result codes beside a search's grid, all checked at first, with the pop-up
// "Select all", "Unselect all", "Invert selection"; a click shows the code's description, a
// double-click (where enabled) checks only that code. User-interface thread only.
class TReasonCodeList : public QListWidget {
  Q_OBJECT

 public:
  TReasonCodeList(const QStringList& codes, const QStringList& descriptions, bool doubleClickChecksOnly,
                  QWidget* parent = nullptr);

  // The checked codes in list order.
  QStringList checkedCodes() const;
  void setAllChecked(bool checked);
  void invert();
  void checkOnly(int row);

  QMenu* popFiltri;
  QAction* mnuSelectAll;
  QAction* mnuUnselectAll;
  QAction* mnuInvertSelection;

 private:
  QStringList descriptions_;
};

// The panel beside an SMTP grid ("pnlRight", 120 pixels wide): a highlighted " Reason codes"
// heading over the list of the SMTP result codes, which list receives.
QWidget* CreateSMTPReasonCodePanel(QWidget* parent, TReasonCodeList*& list);

}  // namespace kvt
