#pragma once

#include <optional>

#include "app/reports/search_window.h"
#include "app/reports/smtp_search_window.h"
#include "reports/pop3_search_query.h"

class QPlainTextEdit;
class QSplitter;

namespace kvt {

class TReasonCodeList;

// "Mail search" over single POP3 sessions: account or account group and result ("OK", "PASS")
// on top of the common filters (on the pop3 columns); the decoded log of the current row under
// the grid. User-interface thread only.
class Tfrm_POP3Search : public TSearchWindow {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_POP3Search";
  static constexpr int kHelpContext = 1300;
  static void RegisterWindow();

  explicit Tfrm_POP3Search(QWidget* parent = nullptr);

  void RunQuery() override;
  void AddConditions(TWHEREStrings& where) override;
  int CopyColumnField() override;

  TPOP3SearchQuery Query();

  void btListClick();
  void btGroupsAccountClick();
  void qAfterScroll() override;

  const std::optional<TChosenGroup>& AccountGroup() const { return AccountGroup_; }
  void setAccountGroup(std::optional<TChosenGroup> group);

 protected:
  void qAfterOpen() override;

 private:
  void buildGridMenu();

  QWidget* pnlTop;
  QLineEdit* txtAccount;
  QToolButton* btAccount;
  QToolButton* btGroupsAccount;
  TReasonCodeList* lstOptions;
  TTotalDBGrid* grd;
  QSplitter* Splitter1;
  QPlainTextEdit* mem;

  std::optional<TChosenGroup> AccountGroup_;
  QStringList accounts_;
};

}  // namespace kvt
