#pragma once

#include <QStringList>
#include <optional>

#include "app/reports/search_window.h"
#include "reports/smtp_search_query.h"

class QCheckBox;
class QListWidget;

namespace kvt {
class TReasonCodeList;
}
class QPlainTextEdit;
class QSplitter;

namespace kvt {

// A chosen account group as the search keeps it: its name and its items as they were when chosen
// (deleting or editing the group later changes nothing here).
struct TChosenGroup {
  QString name;
  QStringList items;
};

// "Mail search" over single SMTP sessions: sender, recipient, groups, blank sender, message-ID
// prefix and result codes on top of the common filters; the decoded log of the current row under
// the grid; a click on a message ID opens its detail. User-interface thread only.
class Tfrm_SMTPSearch : public TSearchWindow {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_SMTPSearch";
  static constexpr int kHelpContext = 1300;
  static void RegisterWindow();

  explicit Tfrm_SMTPSearch(QWidget* parent = nullptr);

  void RunQuery() override;
  void AddConditions(TWHEREStrings& where) override;
  int CopyColumnField() override;

  // The widget-free search of the current filters.
  TSMTPSearchQuery Query();

  void btListClick(QToolButton* button);
  void btGroupsFromClick();
  void btGroupsToClick();
  void grdCellClick(const QModelIndex& index);
  void qAfterScroll() override;

  const std::optional<TChosenGroup>& FromGroup() const { return FromGroup_; }
  const std::optional<TChosenGroup>& ToGroup() const { return ToGroup_; }
  void setFromGroup(std::optional<TChosenGroup> group);
  void setToGroup(std::optional<TChosenGroup> group);

 protected:
  void qAfterOpen() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFilterPanel();
  void buildGridMenu();
  void chooseGroup(bool fromSide);

  QWidget* pnlTop;
  QLineEdit* txtFromAccount;
  QToolButton* btFromAccount;
  QLineEdit* txtFromDomain;
  QToolButton* btFromDomain;
  QToolButton* btGroupsFrom;
  QCheckBox* chkNullFrom;
  QLineEdit* txtToAccount;
  QToolButton* btToAccount;
  QLineEdit* txtToDomain;
  QToolButton* btToDomain;
  QToolButton* btGroupsTo;
  QLineEdit* txtMessageID;
  QWidget* pnlRight;
  TReasonCodeList* lstOptions;
  TTotalDBGrid* grd;
  QSplitter* Splitter1;
  QPlainTextEdit* mem;

  std::optional<TChosenGroup> FromGroup_;
  std::optional<TChosenGroup> ToGroup_;
  std::map<QToolButton*, std::pair<QStringList, QLineEdit*>> pickLists_;
  std::map<QToolButton*, QString> pickColumns_;
};

}  // namespace kvt
