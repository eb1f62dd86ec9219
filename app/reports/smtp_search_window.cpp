/*
 * Builds the SMTP mail search window: a filter panel, a reason-code panel, and a grid with a
 * totals row above a read-only log pane. Query gathers the filter widgets and any chosen groups
 * into a TSMTPSearchQuery. RunQuery passes that query's row and aggregate statements to
 * startSearch, and qAfterOpen shows the first chunk through showSearchResult. Afterwards, a change
 * of current row fills the log pane, and a click on a non-empty message ID opens its detail. The
 * pick-list and group buttons write into the filter edits that Query reads next.
 */
#include "app/reports/background_query.h"
#include "app/reports/smtp_search_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/reports/groups_dialog.h"
#include "app/reports/list_window.h"
#include "app/reports/message_detail_window.h"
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

namespace {

// Builds an auto-raised icon button whose object name is the given literal, matching the member it
// is stored in.
QToolButton* smallButton(const char* name, const QString& hint, QStyle::StandardPixmap icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  button->setIcon(ReportIcon(icon));
  button->setAutoRaise(true);
  return button;
}

// The hint serves as both tool tip and placeholder. The clear button empties a filter in one
// click.
QLineEdit* filterEdit(const char* name, const QString& hint, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setToolTip(hint);
  edit->setPlaceholderText(hint);
  edit->setClearButtonEnabled(true);
  return edit;
}

}  // namespace

void Tfrm_SMTPSearch::RegisterWindow() {
  // The factory keeps a creator under kClassName. Each call passes OpenReportWindow a lambda that
  // builds a new window.
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_SMTPSearch; }); }});
}

Tfrm_SMTPSearch::Tfrm_SMTPSearch(QWidget* parent) : TSearchWindow(parent) {
  setObjectName(QStringLiteral("frm_SMTPSearch"));
  setWindowTitle(QStringLiteral("Mail search"));
  help::SetHelpContext(this, kHelpContext);
  buildFilterPanel();
  pnlRight = CreateSMTPReasonCodePanel(this, lstOptions);
  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  mem = new QPlainTextEdit(Splitter1);
  mem->setObjectName(QStringLiteral("mem"));
  mem->setReadOnly(true);
  mem->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::Monospace);
  mem->setFont(courier);
  mem->setPlaceholderText(QStringLiteral("The log of the selected session"));
  // The grid's container (grid plus totals row) goes above the log pane. Stretch factors 4 and 1
  // give the grid four fifths of any extra height.
  Splitter1->insertWidget(0, grd->container());
  Splitter1->setStretchFactor(0, 4);
  Splitter1->setStretchFactor(1, 1);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  middle->addWidget(Splitter1, 1);
  middle->addWidget(pnlRight);
  body()->addWidget(pnlTop);
  body()->addLayout(middle, 1);

  attachGrid(grd);
  presentColumns(TReport::SMTPSearch, QStringLiteral("SMTP"));
  // Non-empty message IDs get a bold, underlined font, like a link. Any other role or an empty
  // value returns an empty QVariant, which keeps the default.
  q->setRoleProvider(QStringLiteral("lg_MessageID"), [this](const QVariant& v, int role) -> QVariant {
    if (role != Qt::FontRole || v.toString().isEmpty()) return {};
    QFont link = grd->font();
    link.setBold(true);
    link.setUnderline(true);
    return link;
  });
  // Only the MailSize column has a total text. The column index is looked up on each call, so it
  // follows the current result's columns.
  grd->TotalText = [this](int column) -> QString {
    if (column != q->columnIndex(QStringLiteral("MailSize"))) return {};
    return MailSizeTotalText();
  };
  // Mouse tracking delivers MouseMove without a pressed button; eventFilter uses it to show the
  // hand cursor over message IDs.
  grd->viewport()->setMouseTracking(true);
  grd->viewport()->installEventFilter(this);
  connect(grd, &QAbstractItemView::clicked, this, &Tfrm_SMTPSearch::grdCellClick);
  // Each reset empties the log pane and connects the current selection model. UniqueConnection
  // stops repeated resets from connecting qAfterScroll twice to the same selection model.
  connect(q, &QAbstractItemModel::modelReset, this, [this] {
    mem->clear();
    if (grd->selectionModel())
      connect(grd->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tfrm_SMTPSearch::qAfterScroll,
              Qt::UniqueConnection);
  });
  buildGridMenu();
  // The domain and message-ID edits go through bindEnterKey. The account edits get this window's
  // event filter instead, for the "@" jump.
  for (QWidget* w : std::initializer_list<QWidget*>{txtFromDomain, txtToDomain, txtMessageID}) bindEnterKey(w);
  txtFromAccount->installEventFilter(this);
  txtToAccount->installEventFilter(this);
  LocalizeForm(this);
  setStatusText(QString());
}

void Tfrm_SMTPSearch::buildFilterPanel() {
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  auto* grid = new QGridLayout(pnlTop);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(4);
  // Labels are only parented and named; none is kept as a member.
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, pnlTop);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  txtFromAccount = filterEdit("txtFromAccount", QStringLiteral("From the account"), pnlTop);
  btFromAccount = smallButton("btFromAccount", QStringLiteral("Sender accounts"), QStyle::SP_FileDialogDetailedView, pnlTop);
  txtFromDomain = filterEdit("txtFromDomain", QStringLiteral("From the domain"), pnlTop);
  btFromDomain = smallButton("btFromDomain", QStringLiteral("Sender domains"), QStyle::SP_FileDialogDetailedView, pnlTop);
  btGroupsFrom = smallButton("btGroupsFrom", QStringLiteral("Groups"), QStyle::SP_DirIcon, pnlTop);
  chkNullFrom = new QCheckBox(QStringLiteral("<>"), pnlTop);
  chkNullFrom->setObjectName(QStringLiteral("chkNullFrom"));
  chkNullFrom->setToolTip(QStringLiteral("Blank MAIL FROM:"));
  txtToAccount = filterEdit("txtToAccount", QStringLiteral("To the account"), pnlTop);
  btToAccount = smallButton("btToAccount", QStringLiteral("Recipient accounts"), QStyle::SP_FileDialogDetailedView, pnlTop);
  txtToDomain = filterEdit("txtToDomain", QStringLiteral("To the domain"), pnlTop);
  btToDomain = smallButton("btToDomain", QStringLiteral("Recipient domains"), QStyle::SP_FileDialogDetailedView, pnlTop);
  btGroupsTo = smallButton("btGroupsTo", QStringLiteral("Groups"), QStyle::SP_DirIcon, pnlTop);
  txtMessageID = filterEdit("txtMessageID", QStringLiteral("Message identificator"), pnlTop);
  txtMessageID->setMaximumWidth(160);

  // Grid columns: 0 label, 1 account, 2 pick, 3 "@", 4 domain, 5 pick, 6 groups, 7 blank sender.
  // Column 8 is an empty gap of at least 24 pixels before the message ID in 9–10, and 11 takes the
  // leftover width. The stretch factors 2 and 3 give the domain edits more room than the account
  // edits.
  grid->addWidget(label("lbMailFrom", QStringLiteral("From:")), 0, 0);
  grid->addWidget(txtFromAccount, 0, 1);
  grid->addWidget(btFromAccount, 0, 2);
  grid->addWidget(label("lbAtFrom", QStringLiteral("@")), 0, 3);
  grid->addWidget(txtFromDomain, 0, 4);
  grid->addWidget(btFromDomain, 0, 5);
  grid->addWidget(btGroupsFrom, 0, 6);
  grid->addWidget(chkNullFrom, 0, 7);
  grid->addWidget(label("lbMailTo", QStringLiteral("To:")), 1, 0);
  grid->addWidget(txtToAccount, 1, 1);
  grid->addWidget(btToAccount, 1, 2);
  grid->addWidget(label("lbAtTo", QStringLiteral("@")), 1, 3);
  grid->addWidget(txtToDomain, 1, 4);
  grid->addWidget(btToDomain, 1, 5);
  grid->addWidget(btGroupsTo, 1, 6);
  grid->addWidget(label("lbMessageID", QStringLiteral("Message ID:")), 0, 9, Qt::AlignRight);
  grid->addWidget(txtMessageID, 0, 10);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(4, 3);
  grid->setColumnMinimumWidth(8, 24);
  grid->setColumnStretch(11, 1);

  // Each pick button starts with an empty list and is paired with the edit it fills. btListClick
  // passes that list's address, so the list lives as long as the window.
  pickLists_[btFromAccount] = {{}, txtFromAccount};
  pickLists_[btFromDomain] = {{}, txtFromDomain};
  pickLists_[btToAccount] = {{}, txtToAccount};
  pickLists_[btToDomain] = {{}, txtToDomain};
  pickColumns_ = {{btFromAccount, QStringLiteral("lg_FromAccount")},
                  {btFromDomain, QStringLiteral("lg_FromDomain")},
                  {btToAccount, QStringLiteral("lg_ToAccount")},
                  {btToDomain, QStringLiteral("lg_ToDomain")}};
  for (QToolButton* button : {btFromAccount, btFromDomain, btToAccount, btToDomain})
    connect(button, &QToolButton::clicked, this, [this, button] { btListClick(button); });
  connect(btGroupsFrom, &QToolButton::clicked, this, &Tfrm_SMTPSearch::btGroupsFromClick);
  connect(btGroupsTo, &QToolButton::clicked, this, &Tfrm_SMTPSearch::btGroupsToClick);
}

void Tfrm_SMTPSearch::buildGridMenu() {
  popGrid->addSeparator();
  const auto rowCommand = [this](const char* name, const QString& text, std::function<void()> command) {
    QAction* action = popGrid->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, command] {
      // Row commands do nothing when there is no current row; otherwise they run through
      // RunGuarded.
      if (currentRow() >= 0) RunGuarded(this, command);
    });
  };
  rowCommand("popGoToIPURL", QStringLiteral("Open IP in browser"),
             [this] { DM().OpenHostPage(currentValue(QStringLiteral("lg_FromIP"))); });
  rowCommand("popTelnet", QStringLiteral("Telnet"), [this] { DM().TelnetSMTP(currentValue(QStringLiteral("lg_FromIP"))); });
  rowCommand("popGoToSenderDomain", QStringLiteral("Open sender domain as URL"),
             [this] { DM().OpenDomainSite(currentValue(QStringLiteral("lg_FromDomain"))); });
  rowCommand("popGoToReceiptDomain", QStringLiteral("Open receipt domain as URL"),
             [this] { DM().OpenDomainSite(currentValue(QStringLiteral("lg_ToDomain"))); });
  popGrid->addSeparator();
  BuildWhoIsMenu(popGrid, [this](QAction* item) {
    if (currentRow() >= 0) RunGuarded(this, [this, item] { WhoIsMenuClick(item, currentValue(QStringLiteral("lg_FromIP"))); });
  });
}

TSMTPSearchQuery Tfrm_SMTPSearch::Query() {
  TSMTPSearchQuery query(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  query.nullFrom = chkNullFrom->isChecked();
  if (FromGroup_) query.fromGroup = FromGroup_->items;
  if (ToGroup_) query.toGroup = ToGroup_->items;
  // A chosen group replaces its side's account and domain texts, which at that point only show the
  // group's name.
  if (!FromGroup_) {
    query.fromAccount = txtFromAccount->text();
    query.fromDomain = txtFromDomain->text();
  }
  if (!ToGroup_) {
    query.toAccount = txtToAccount->text();
    query.toDomain = txtToDomain->text();
  }
  query.messageID = txtMessageID->text();
  query.codes = lstOptions->checkedCodes();
  return query;
}

// The conditions come from a fresh Query, so they match the widgets as they are now.
void Tfrm_SMTPSearch::AddConditions(TWHEREStrings& where) { Query().AddConditions(where); }

void Tfrm_SMTPSearch::RunQuery() {
  const TSMTPSearchQuery query = Query();
  // Both statements come from one query, so the aggregate counts under the same WHERE as the rows.
  startSearch(query.Statement(), query.AggregateStatement());
}

void Tfrm_SMTPSearch::qAfterOpen() { showSearchResult(*grd); }

void Tfrm_SMTPSearch::qAfterScroll() {
  const int row = currentRow();
  // The pane shows the decoded lg_log of the current row; with no current row (-1) it is emptied.
  mem->setPlainText(row < 0 ? QString() : DecodedLogText(q->value(row, QStringLiteral("lg_log"))));
}

int Tfrm_SMTPSearch::CopyColumnField() { return currentColumn(); }

void Tfrm_SMTPSearch::grdCellClick(const QModelIndex& index) {
  if (!index.isValid() || index.column() != q->columnIndex(QStringLiteral("lg_MessageID"))) return;
  const QString id = q->value(index.row(), index.column()).toString();
  if (id.isEmpty()) return;
  RunGuarded(this, [this, &id] { ShowMessageDetail(this, id); });
}

void Tfrm_SMTPSearch::btListClick(QToolButton* button) {
  // at() throws for a button without an entry. Only the four pick buttons registered in
  // buildFilterPanel are connected here.
  auto& [list, edit] = pickLists_.at(button);
  PickFromStatement(this, button, TSMTPSearchQuery::PickListStatement(pickColumns_.at(button)), &list,
                    [edit = edit](const QString& value) { edit->setText(value); });
}

void Tfrm_SMTPSearch::setFromGroup(std::optional<TChosenGroup> group) {
  FromGroup_ = std::move(group);
  // Both edits show the group's name and are disabled while a group is set. Passing nullopt
  // empties them and enables them again.
  txtFromAccount->setText(FromGroup_ ? FromGroup_->name : QString());
  txtFromDomain->setText(FromGroup_ ? FromGroup_->name : QString());
  txtFromAccount->setEnabled(!FromGroup_);
  txtFromDomain->setEnabled(!FromGroup_);
}

void Tfrm_SMTPSearch::setToGroup(std::optional<TChosenGroup> group) {
  ToGroup_ = std::move(group);
  txtToAccount->setText(ToGroup_ ? ToGroup_->name : QString());
  txtToDomain->setText(ToGroup_ ? ToGroup_->name : QString());
  txtToAccount->setEnabled(!ToGroup_);
  txtToDomain->setEnabled(!ToGroup_);
}

void Tfrm_SMTPSearch::chooseGroup(bool fromSide) {
  RunGuarded(this, [this, fromSide] {
    int index = -1;
    // If ChooseGroup returns false, the side keeps its group.
    if (!ChooseGroup(this, index)) return;
    std::optional<TChosenGroup> chosen;
    // An index outside GroupList leaves chosen empty, which clears that side's group. The name and
    // items are copied, so later edits to the group do not reach the search.
    if (index >= 0 && index < int(GroupList().size()))
      chosen = TChosenGroup{GroupList()[index]->Name, GroupList()[index]->Items};
    fromSide ? setFromGroup(chosen) : setToGroup(chosen);
  });
}

void Tfrm_SMTPSearch::btGroupsFromClick() { chooseGroup(true); }
void Tfrm_SMTPSearch::btGroupsToClick() { chooseGroup(false); }

bool Tfrm_SMTPSearch::eventFilter(QObject* watched, QEvent* event) {
  // The check matches the typed text, so "@" is caught whatever keys produced it.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("@")) {
    // "@" in an account field moves on to the domain field.
    if (watched == txtFromAccount) {
      txtFromDomain->setFocus();
      // Returning true consumes the key, so "@" is not inserted into the account.
      return true;
    }
    if (watched == txtToAccount) {
      txtToDomain->setFocus();
      return true;
    }
  }
  if (watched == grd->viewport() && event->type() == QEvent::MouseMove) {
    const QModelIndex index = grd->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool link = index.isValid() && index.column() == q->columnIndex(QStringLiteral("lg_MessageID"));
    // Only the message-ID column shows the hand cursor; anywhere else the viewport's cursor is
    // unset.
    link ? grd->viewport()->setCursor(Qt::PointingHandCursor) : grd->viewport()->unsetCursor();
  }
  return Tfrm_Base::eventFilter(watched, event);
}

}  // namespace kvt
