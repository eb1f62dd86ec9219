/*
 * Builds the domain statistics window on top of the key statistics window. It adds a direction
 * combo and a local-domains check box to the top panel, fixes the session type, and marks local
 * domains in bold through a role provider on the result model. It also adds two grid pop-up
 * actions that act on the current row's domain. Query extends the base query with the direction
 * and the local-only flag. RunQuery rejects the local-only filter when the domain list is empty,
 * and otherwise rebuilds the domains table before the key statistics run starts.
 */
#include "app/reports/domain_statistics_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "core/kvt_error.h"
#include "reports/chunked_result_model.h"

namespace kvt {

namespace {

const char* const kNoDomainList = "Retrive domain list is not configured. See \"Options\" menu.";

}  // namespace

// Opening goes through OpenReportWindow, so an error while the window is created or its dates are
// read shows a box with the default caption and no window.
void Tfrm_DomainStatistics::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_DomainStatistics; }); }});
}

Tfrm_DomainStatistics::Tfrm_DomainStatistics(QWidget* parent)
    : Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey::Domain, parent) {
  setObjectName(QStringLiteral("frm_DomainStatistics"));
  setWindowTitle(QStringLiteral("Domain statistics"));
  help::SetHelpContext(this, kHelpContext);
  // The server's sessions only.
  cmbSessionType->setCurrentIndex(1);
  // Disabled so the user cannot pick another session type for this report.
  cmbSessionType->setEnabled(false);

  lbMessageDirection = new QLabel(QStringLiteral(" Message direction: "), pnlTop);
  lbMessageDirection->setObjectName(QStringLiteral("lbMessageDirection"));
  cmbDirection = new QComboBox(pnlTop);
  cmbDirection->setObjectName(QStringLiteral("cmbDirection"));
  cmbDirection->addItems({QStringLiteral("Received"), QStringLiteral("Sent")});
  chkOnlyLocalDomains = new QCheckBox(QStringLiteral("Only local domains"), pnlTop);
  chkOnlyLocalDomains->setObjectName(QStringLiteral("chkOnlyLocalDomains"));
  // An empty domain list leaves the check box unchecked and disabled, with a tooltip giving the
  // reason; RunQuery checks the count again in case it is checked anyway.
  if (DM().DomainList.Count() == 0) {
    chkOnlyLocalDomains->setEnabled(false);
    chkOnlyLocalDomains->setToolTip(QString::fromLatin1(kNoDomainList));
  }
  topLayout()->addWidget(lbMessageDirection);
  topLayout()->addWidget(cmbDirection);
  topLayout()->addSpacing(12);
  topLayout()->addWidget(chkOnlyLocalDomains);
  topLayout()->addStretch();

  // Local domains in bold.
  q->setRoleProvider(QStringLiteral("Dominio"), [](const QVariant& value, int role) -> QVariant {
    // Any role other than the font, a null cell, or a domain list not loaded yet gives an empty
    // variant, which keeps the default look; only names found in the loaded list become bold.
    if (role != Qt::FontRole || value.isNull() || !DM().DomainList.Loaded()) return {};
    if (!DM().DomainList.Contains(value.toString())) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  });

  popGrid->addSeparator();
  QAction* url = popGrid->addAction(QStringLiteral("Open domain as URL"));
  url->setObjectName(QStringLiteral("popGoToDomain"));
  connect(url, &QAction::triggered, this, &Tfrm_DomainStatistics::popGoToDomainClick);
  QAction* owner = popGrid->addAction(QStringLiteral("Search owner"));
  owner->setObjectName(QStringLiteral("popSearchOwner"));
  connect(owner, &QAction::triggered, this, &Tfrm_DomainStatistics::popSearchOwnerClick);
  LocalizeForm(this);
}

TKeyStatisticsQuery Tfrm_DomainStatistics::Query() {
  TKeyStatisticsQuery query = Tfrm_KeyStatistics::Query();
  // Index 1 ("Sent") maps to Sent; every other index, including -1 with nothing selected, maps to
  // Received.
  query.direction = cmbDirection->currentIndex() == 1 ? TKeyStatisticsQuery::TDirection::Sent
                                                      : TKeyStatisticsQuery::TDirection::Received;
  query.onlyLocal = chkOnlyLocalDomains->isChecked();
  return query;
}

void Tfrm_DomainStatistics::RunQuery() {
  if (chkOnlyLocalDomains->isChecked()) {
    // Throws the same text the tooltip shows; the run does not start and the exception goes to the
    // caller of RunQuery.
    if (DM().DomainList.Count() == 0) throw TError(kNoDomainList);
    // Rebuilt before each such run so the join reads the current domain list.
    DM().RebuildDomainsTable();
  }
  Tfrm_KeyStatistics::RunQuery();
}

void Tfrm_DomainStatistics::popGoToDomainClick() {
  // Without a current row there is no domain to open, so the click does nothing.
  if (currentRow() < 0) return;
  RunGuarded(this, [this] { DM().OpenDomainSite(currentValue(QStringLiteral("Dominio"))); });
}

void Tfrm_DomainStatistics::popSearchOwnerClick() {
  if (currentRow() < 0) return;
  RunGuarded(this, [this] { DM().OpenDomainWhoIsPage(currentValue(QStringLiteral("Dominio"))); });
}

}  // namespace kvt
