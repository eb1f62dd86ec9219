// KVT: the desktop application of the Orlix Log Analyzer.
#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/console/sql_history.h"
#include "app/reports/groups_dialog.h"
#include "app/shell/application_quit.h"
#include "app/shell/application_style.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "app/shell/main_window.h"
#include "app/shell/toolbar_icons.h"
#include "app/shell/window_factory.h"
#include "core/log_file.h"
#include "core/named_mutex.h"

namespace {

const char* const kTitle = "Orlix Log Analyzer";

}  // namespace

int main(int argc, char** argv) {
  using namespace kvt;
  // One instance per user session: a second start ends at once, silently.
  NamedMutex instanceMutex("Tavelin:KVT");
  if (!instanceMutex.TryLock()) {
    if (instanceMutex.ErrorCode() == EWOULDBLOCK) return 0;
    // Without a lock file the check cannot be made; the program still runs.
    TLogFile::Configure(kTitle, DataFolder());
    WriteLog("Single-instance check unavailable: " + instanceMutex.ErrorMessage(), llWarning);
  }

  QApplication app(argc, argv);
  QApplication::setStyle(new TApplicationStyle);
  QApplication::setApplicationName("KVT");
  QApplication::setApplicationDisplayName(kTitle);
  QApplication::setApplicationVersion(KVT_VERSION);
  QApplication::setOrganizationName("Tavelin");
  QApplication::setWindowIcon(ApplicationIcon());

  // The language file comes before any window.
  if (const QString error = TLocalizer::instance().loadLanguageFile(); !error.isEmpty())
    QMessageBox::critical(nullptr, "Error", error);

  TLogFile::Configure(kTitle, DataFolder());
  RegisterApplicationWindows();
  // The query history, saved queries and account groups; a damaged file is set aside, not fatal.
  for (const QString& error : LoadQueryLists()) ShowErrorBox(nullptr, error);
  if (const QString error = LoadApplicationGroups(); !error.isEmpty()) ShowErrorBox(nullptr, error);

  TDM dataModule;
  // A failed connect is shown; the application then runs without a connection.
  RunGuarded(nullptr, [&dataModule] { dataModule.DataModuleCreate(); });

  auto mainWindow = std::make_unique<Tfrm_Main>();
  mainWindow->showWithPlacement();
  const int exitCode = QApplication::exec();
  // A statement that cannot be stopped (a server that does not answer) does not hold the end.
  if (!CloseApplicationWindows(std::move(mainWindow))) std::_Exit(exitCode);
  return exitCode;
}
