#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace kvt {

// Context help: HTML pages in the "help" folder of the data folder (else the pages shipped with
// the sources), opened in the browser. A table maps the windows' context numbers to pages.
namespace help {

constexpr int kMain = 1010;
constexpr int kImport = 1020;
constexpr int kGlobal = 1100;
constexpr int kDuration = 1200;
constexpr int kSearch = 1300;  // SMTP and POP3 search
constexpr int kDomainStatistics = 1400;
constexpr int kUserStatistics = 1500;
constexpr int kQueryConsole = 1600;
constexpr int kIPStatistics = 1700;
constexpr int kImporterWizard = 1800;

// A window's or control's context number, kept as a property; 0 when none was set.
void SetHelpContext(QWidget* widget, int context);
int HelpContext(const QWidget* widget);

// "page.html#anchor" of a context number; the index for numbers the table does not know.
QString HelpTopic(int context);
// The folder holding the pages, with a trailing "/".
QString HelpFolder();
// The topic's address; context 0 gives the index page.
QUrl HelpUrl(int context);

// The topic for F1: the focused control's context when above 0, else the active window's, else
// the main window's. Without an active window the index opens.
int ContextForHelp(const QWidget* focused, const QWidget* activeWindow);
// Opens the topic in the browser; false when no browser could be started.
bool ShowHelp(int context);

}  // namespace help
}  // namespace kvt
