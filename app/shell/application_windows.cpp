#include "app/shell/window_factory.h"

#include "app/console/sql_window.h"
#include "app/import/import_window.h"
#include "app/reports/domain_statistics_window.h"
#include "app/reports/duration_window.h"
#include "app/reports/global_window.h"
#include "app/reports/ip_statistics_window.h"
#include "app/reports/pop3_search_window.h"
#include "app/reports/smtp_search_window.h"
#include "app/reports/tuning_window.h"
#include "app/reports/user_statistics_window.h"
#include "app/viewer/view_log_window.h"
#include "app/wizard/kvtimp_configurator.h"

namespace kvt {

// One registration per window module, for example:
//   TWindowFactories::instance().registerWindow({"Tfrm_Globale", [] { return new Tfrm_Globale; }});
// The classes the main window opens: Tfrm_Import, Tfrm_IPStatistics, Tfrm_DomainStatistics,
// Tfrm_UserStatistics, Tfrm_Globale, Tfrm_SMTPSearch, Tfrm_POP3Search, Tfrm_Duration, Tfrm_SQL
// (pressesButton false), Tfrm_Tuning, Tfrm_KVTIMPConfigurator (a new window each time); the log
// viewer through setLogViewer.
void RegisterApplicationWindows() {
  Tfrm_Import::RegisterWindow();
  Tfrm_ViewLog::RegisterViewer();
  Tfrm_KVTIMPConfigurator::RegisterWindow();
  Tfrm_SMTPSearch::RegisterWindow();
  Tfrm_POP3Search::RegisterWindow();
  Tfrm_SQL::RegisterWindow();
  Tfrm_Globale::RegisterWindow();
  Tfrm_Duration::RegisterWindow();
  Tfrm_DomainStatistics::RegisterWindow();
  Tfrm_UserStatistics::RegisterWindow();
  Tfrm_IPStatistics::RegisterWindow();
  Tfrm_Tuning::RegisterWindow();
}

}  // namespace kvt
