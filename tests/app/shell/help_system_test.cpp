/*
 * Tests the help lookup: which context a focused control and its window yield, and which shipped
 * page and anchor each context number opens.
 */
#include "app/shell/help_system.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QWidget>

namespace kvt::help {
namespace {

TEST(HelpSystemTest, TheFocusedControlWinsThenTheWindowThenTheMainWindow) {
  QWidget window;
  QWidget control(&window);
  QWidget other(&window);
  SetHelpContext(&window, kGlobal);
  SetHelpContext(&control, kQueryConsole);
  EXPECT_EQ(ContextForHelp(&control, &window), kQueryConsole);
  // The "other" widget has no context of its own, so it falls back to its window's kGlobal; a
  // window with no context yields kMain.
  EXPECT_EQ(ContextForHelp(&other, &window), kGlobal);
  QWidget plain;
  EXPECT_EQ(ContextForHelp(nullptr, &plain), kMain);
  EXPECT_EQ(ContextForHelp(&control, nullptr), 0) << "no active window: the help opens without a topic";
}

TEST(HelpSystemTest, EveryContextNumberLeadsToAShippedPage) {
  struct TCase {
    int context;
    const char* page;
    const char* anchor;
  };
  // The three statistics contexts share one anchor, and both 0 and an unknown number such as 4242
  // open index.html with no fragment.
  const TCase cases[] = {
      {0, "index.html", ""},
      {kMain, "index.html", ""},
      {kImport, "import.html", ""},
      {kGlobal, "reports.html", "global"},
      {kDuration, "reports.html", "duration"},
      {kSearch, "reports.html", "search"},
      {kDomainStatistics, "reports.html", "statistics"},
      {kUserStatistics, "reports.html", "statistics"},
      {kIPStatistics, "reports.html", "statistics"},
      {kQueryConsole, "console.html", ""},
      {kImporterWizard, "importer-configuration.html", ""},
      {4242, "index.html", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.context);
    const QUrl url = HelpUrl(c.context);
    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), c.page);
    // The page must exist on disk, not merely be named.
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    EXPECT_EQ(url.fragment(), c.anchor);
  }
}

}  // namespace
}  // namespace kvt::help
