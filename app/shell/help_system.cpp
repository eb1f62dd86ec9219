/*
 * Maps windows' help context numbers, kept as a dynamic widget property, to pages in a fixed
 * table, and turns a page into a local file URL in the installed or the shipped help folder, which
 * the desktop's browser opens.
 */
#include "app/shell/help_system.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

#include "core/default_files.h"
#include "core/log_file.h"

namespace kvt::help {

namespace {

constexpr const char* kHelpContextProperty = "helpContext";
constexpr const char* kIndexPage = "index.html";

struct TTopic {
  int context;
  const char* page;
};

constexpr TTopic kTopics[] = {
    {kMain, "index.html"},
    {kImport, "import.html"},
    {kGlobal, "reports.html#global"},
    {kDuration, "reports.html#duration"},
    {kSearch, "reports.html#search"},
    {kDomainStatistics, "reports.html#statistics"},
    {kUserStatistics, "reports.html#statistics"},
    {kQueryConsole, "console.html"},
    {kIPStatistics, "reports.html#statistics"},
    {kImporterWizard, "importer-configuration.html"},
};

}  // namespace

void SetHelpContext(QWidget* widget, int context) { widget->setProperty(kHelpContextProperty, context); }

// A missing property converts to 0, as does a null widget.
int HelpContext(const QWidget* widget) { return widget ? widget->property(kHelpContextProperty).toInt() : 0; }

QString HelpTopic(int context) {
  for (const TTopic& topic : kTopics)
    if (topic.context == context) return QString::fromLatin1(topic.page);
  return QString::fromLatin1(kIndexPage);
}

QString HelpFolder() {
  const QString installed = QString::fromStdString(DataFolder()) + "help/";
  // The installed folder counts only when its index page exists.
  if (QFileInfo::exists(installed + kIndexPage)) return installed;
  return QString::fromStdString(DefaultsFolder()) + "help/";
}

QUrl HelpUrl(int context) {
  const QString topic = HelpTopic(context);
  // For "reports.html#global" the file is reports.html and the fragment global; without a hash
  // indexOf gives -1 and left(-1) keeps the whole topic.
  const qsizetype hash = topic.indexOf('#');
  QUrl url = QUrl::fromLocalFile(HelpFolder() + topic.left(hash));
  if (hash >= 0) url.setFragment(topic.mid(hash + 1));
  return url;
}

int ContextForHelp(const QWidget* focused, const QWidget* activeWindow) {
  if (!activeWindow) return 0;
  if (const int context = HelpContext(focused); context > 0) return context;
  if (const int context = HelpContext(activeWindow); context > 0) return context;
  return kMain;
}

bool ShowHelp(int context) { return QDesktopServices::openUrl(HelpUrl(context)); }

}  // namespace kvt::help
