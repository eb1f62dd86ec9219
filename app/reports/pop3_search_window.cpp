/*
 * Builds the POP3 "Mail search" window on TSearchWindow: an account field with list and group
 * buttons, an OK/PASS code list, the totals grid, and a memo for the current row's decoded log.
 * Query gathers the base filters, the account or chosen group, and the checked codes into one
 * TPOP3SearchQuery, which both RunQuery and AddConditions use, so they apply the same filter. Each
 * model reset clears the memo and hooks current-row changes to qAfterScroll, which then refills
 * it. The grid's pop-up menu gains IP actions that act on the current row's pop_FromIP.
 */
#include "app/reports/background_query.h"
#include "app/reports/pop3_search_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include "app/reports/groups_dialog.h"
#include "app/reports/list_window.h"
#include "app/reports/reason_code_list.h"
#include "app/reports/report_columns.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"
#include "reports/value_texts.h"

namespace kvt {

// Registers the class name with the window factory. The factory's creator opens each new window
// through OpenReportWindow.
void Tfrm_POP3Search::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_POP3Search; }); }});
}

Tfrm_POP3Search::Tfrm_POP3Search(QWidget* parent) : TSearchWindow(parent) {
  setObjectName(QStringLiteral("frm_POP3Search"));
  setWindowTitle(QStringLiteral("Mail search"));
  help::SetHelpContext(this, kHelpContext);
  FieldPrefix = QStringLiteral("pop");
  TableName = QStringLiteral("pop3");
  tlbIPList->setToolTip(QStringLiteral("IP list"));

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  auto* lbAccount = new QLabel(QStringLiteral("Account:"), pnlTop);
  lbAccount->setObjectName(QStringLiteral("lbAccount"));
  txtAccount = new QLineEdit(pnlTop);
  txtAccount->setObjectName(QStringLiteral("txtAccount"));
  txtAccount->setToolTip(QStringLiteral("Account"));
  txtAccount->setPlaceholderText(QStringLiteral("Account"));
  txtAccount->setClearButtonEnabled(true);
  txtAccount->setMinimumWidth(260);
  btAccount = new QToolButton(pnlTop);
  btAccount->setObjectName(QStringLiteral("btAccount"));
  btAccount->setToolTip(QStringLiteral("Accounts"));
  btAccount->setIcon(ReportIcon(QStyle::SP_FileDialogDetailedView));
  btAccount->setAutoRaise(true);
  btGroupsAccount = new QToolButton(pnlTop);
  btGroupsAccount->setObjectName(QStringLiteral("btGroupsAccount"));
  btGroupsAccount->setToolTip(QStringLiteral("Groups"));
  btGroupsAccount->setIcon(ReportIcon(QStyle::SP_DirIcon));
  btGroupsAccount->setAutoRaise(true);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(8, 6, 8, 6);
  top->setSpacing(4);
  top->addWidget(lbAccount);
  top->addWidget(txtAccount);
  top->addWidget(btAccount);
  top->addWidget(btGroupsAccount);
  top->addStretch();

  // The list shows the texts OK and PASS, with POP3ResultText(0) and POP3ResultText(1) as their
  // descriptions. The false argument leaves double-click without the check-only behaviour. Query
  // sends the checked code texts.
  lstOptions = new TReasonCodeList({QStringLiteral("OK"), QStringLiteral("PASS")},
                                   {POP3ResultText(0), POP3ResultText(1)}, false, this);
  lstOptions->setFixedWidth(120);
  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // The grid's container, not the grid itself, goes into the splitter above the memo. The grid
  // gets four fifths of the extra height.
  Splitter1->addWidget(grd->container());
  mem = new QPlainTextEdit(Splitter1);
  mem->setObjectName(QStringLiteral("mem"));
  mem->setReadOnly(true);
  mem->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  mem->setFont(courier);
  mem->setPlaceholderText(QStringLiteral("The log of the selected session"));
  Splitter1->setStretchFactor(0, 4);
  Splitter1->setStretchFactor(1, 1);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  middle->addWidget(Splitter1, 1);
  middle->addWidget(lstOptions);
  body()->addWidget(pnlTop);
  body()->addLayout(middle, 1);

  attachGrid(grd);
  presentColumns(TReport::POP3Search, QStringLiteral("POP3"));
  // Only the MailSize column gets a footer total; every other column gets an empty text.
  grd->TotalText = [this](int column) -> QString {
    if (column != q->columnIndex(QStringLiteral("MailSize"))) return {};
    return MailSizeTotalText();
  };
  // The selection-model hookup is tried on every reset, once a selection model exists.
  // Qt::UniqueConnection stops repeated resets from connecting qAfterScroll more than once.
  connect(q, &QAbstractItemModel::modelReset, this, [this] {
    mem->clear();
    if (grd->selectionModel())
      connect(grd->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tfrm_POP3Search::qAfterScroll,
              Qt::UniqueConnection);
  });
  connect(btAccount, &QToolButton::clicked, this, &Tfrm_POP3Search::btListClick);
  connect(btGroupsAccount, &QToolButton::clicked, this, &Tfrm_POP3Search::btGroupsAccountClick);
  bindEnterKey(txtAccount);
  buildGridMenu();
  LocalizeForm(this);
}

void Tfrm_POP3Search::buildGridMenu() {
  popGrid->addSeparator();
  QAction* url = popGrid->addAction(QStringLiteral("Open IP in browser"));
  url->setObjectName(QStringLiteral("popGoToIPURL"));
  // Each grid action does nothing without a current row, reads the IP from that row's pop_FromIP
  // column, and runs its DM() call under RunGuarded.
  connect(url, &QAction::triggered, this, [this] {
    if (currentRow() >= 0) RunGuarded(this, [this] { DM().OpenHostPage(currentValue(QStringLiteral("pop_FromIP"))); });
  });
  QAction* telnet = popGrid->addAction(QStringLiteral("Telnet"));
  telnet->setObjectName(QStringLiteral("popTelnet"));
  connect(telnet, &QAction::triggered, this, [this] {
    if (currentRow() >= 0) RunGuarded(this, [this] { DM().TelnetSMTP(currentValue(QStringLiteral("pop_FromIP"))); });
  });
  popGrid->addSeparator();
  // All WhoIs items share one handler, which receives the clicked item and passes it on with the
  // current row's IP.
  BuildWhoIsMenu(popGrid, [this](QAction* item) {
    if (currentRow() >= 0)
      RunGuarded(this, [this, item] { WhoIsMenuClick(item, currentValue(QStringLiteral("pop_FromIP"))); });
  });
}

TPOP3SearchQuery Tfrm_POP3Search::Query() {
  TPOP3SearchQuery query(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  // A chosen account group replaces the account text: the query gets the group's items, and the
  // account field is not read.
  if (AccountGroup_)
    query.accountGroup = AccountGroup_->items;
  else
    query.account = txtAccount->text();
  query.codes = lstOptions->checkedCodes();
  return query;
}

// Builds a full query just to add its conditions, so the added conditions match what RunQuery
// searches.
void Tfrm_POP3Search::AddConditions(TWHEREStrings& where) { Query().AddConditions(where); }

void Tfrm_POP3Search::RunQuery() {
  const TPOP3SearchQuery query = Query();
  // The search starts with both the row statement and the aggregate statement of the same query.
  startSearch(query.Statement(), query.AggregateStatement());
}

void Tfrm_POP3Search::qAfterOpen() { showSearchResult(*grd); }

void Tfrm_POP3Search::qAfterScroll() {
  const int row = currentRow();
  // With no current row the memo is cleared; otherwise that row's pop_log is decoded into it.
  mem->setPlainText(row < 0 ? QString() : DecodedLogText(q->value(row, QStringLiteral("pop_log"))));
}

int Tfrm_POP3Search::CopyColumnField() { return currentColumn(); }

void Tfrm_POP3Search::btListClick() {
  // Opens a pick list built from the account-list statement. accounts_ is passed by address, so
  // the list it holds lives on between clicks. The chosen account goes into the field.
  PickFromStatement(this, btAccount, TPOP3SearchQuery::AccountListStatement(), &accounts_,
                    [this](const QString& account) { txtAccount->setText(account); });
}

void Tfrm_POP3Search::setAccountGroup(std::optional<TChosenGroup> group) {
  AccountGroup_ = std::move(group);
  // With a group, the field shows the group's name and is disabled. An empty optional clears the
  // field and enables it again.
  txtAccount->setText(AccountGroup_ ? AccountGroup_->name : QString());
  txtAccount->setEnabled(!AccountGroup_);
}

void Tfrm_POP3Search::btGroupsAccountClick() {
  RunGuarded(this, [this] {
    int index = -1;
    // Cancel leaves the current group as it is. An index outside GroupList, such as the initial
    // -1, clears the group.
    if (!ChooseGroup(this, index)) return;
    std::optional<TChosenGroup> chosen;
    if (index >= 0 && index < int(GroupList().size()))
      chosen = TChosenGroup{GroupList()[index]->Name, GroupList()[index]->Items};
    setAccountGroup(chosen);
  });
}

}  // namespace kvt
