/*
 * Registers the IP statistics window with the window factory and builds it as a key-statistics
 * window keyed by IP. Its own top filter panel is hidden. Browser, telnet and WhoIs commands are
 * added to the grid's pop-up menu, and each one reads the IP column of the current row.
 */
#include "app/reports/ip_statistics_window.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"

namespace kvt {

void Tfrm_IPStatistics::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_IPStatistics; }, QStringLiteral("Errore")); }});
}

Tfrm_IPStatistics::Tfrm_IPStatistics(QWidget* parent) : Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey::IP, parent) {
  setObjectName(QStringLiteral("frm_IPStatistics"));
  setWindowTitle(QStringLiteral("IP statistics"));
  help::SetHelpContext(this, kHelpContext);
  cmbSessionType->setCurrentIndex(1);  // "Server", changeable
  pnlTop->hide();                      // no filters of its own

  popGrid->addSeparator();
  QAction* url = popGrid->addAction(QStringLiteral("Open IP in browser"));
  url->setObjectName(QStringLiteral("popGoToIPURL"));
  // Each command does nothing without a current row and runs its work inside RunGuarded.
  connect(url, &QAction::triggered, this, [this] {
    if (currentRow() >= 0) RunGuarded(this, [this] { DM().OpenHostPage(currentValue(QStringLiteral("IP"))); });
  });
  QAction* telnet = popGrid->addAction(QStringLiteral("Telnet"));
  telnet->setObjectName(QStringLiteral("popIPTelnet"));
  connect(telnet, &QAction::triggered, this, [this] {
    if (currentRow() >= 0) RunGuarded(this, [this] { DM().TelnetSMTP(currentValue(QStringLiteral("IP"))); });
  });
  popGrid->addSeparator();
  BuildWhoIsMenu(popGrid, [this](QAction* item) {
    // The clicked action is captured so that the guarded call knows which WhoIs entry to use.
    if (currentRow() >= 0) RunGuarded(this, [this, item] { WhoIsMenuClick(item, currentValue(QStringLiteral("IP"))); });
  });
  LocalizeForm(this);
}

}  // namespace kvt
