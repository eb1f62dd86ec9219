#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kvt {

// One look-up service of "kvt.cfg".
struct TWhoIsRec {
  QString Name;    // caption in menus
  QString URL;     // web page; every "$VAR$" becomes the address or domain looked up
  QString WhoIs;   // host of a WhoIs server queried directly
  QString Suffix;  // domain services: the top-level suffix served, without the leading dot
};
using TWhoIsList = QList<TWhoIsRec>;

// The WhoIs services of "kvt.cfg" and the look-ups the report windows offer on addresses,
// hosts and domains. Values taken from logs reach URLs percent-encoded and programs as separate
// arguments, never through a shell. GUI thread only: QueryWhoIs runs a local event loop.
class TWhoIsServices {
 public:
  static constexpr int kWhoIsPort = 43;
  static constexpr const char* kConfigFileName = "kvt.cfg";

  // Opens a URL (the desktop's browser by default); replaced by tests.
  using UrlOpener = std::function<bool(const QUrl& url)>;
  // Starts a program detached with an argument list (QProcess::startDetached by default).
  using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

  TWhoIsServices();

  TWhoIsList IPWhoIs;
  TWhoIsList DomainWhoIs;
  // "authority not configured" message; %s receives the suffix with its dot.
  QString NoAuthorityFormat = QStringLiteral("\"%s\" authority not configured.\nSee \"kvt.cfg\" file.");

  // Appends the services of a "kvt.cfg" file (ANSI text, see ansi_text_lines.h) to the lists.
  // Throws TError "Unsupported configuration: <line>" at an unknown key inside a section (the
  // services read before it stay) and when the file cannot be read.
  void LoadConfig(const QString& fileName);
  // The same from the file's bytes.
  void LoadConfigText(const QByteArray& text);

  // The IP service's URL with the address in it, opened in the browser.
  void OpenIPWhoIsPage(int index, const QString& address);
  // The answer of the IP service's WhoIs server to query (RFC 3912). Throws TError for a server
  // host that CheckedHostName refuses, and with the network error when the server cannot be
  // reached or does not finish in time.
  QString QueryWhoIs(int index, const QString& query);
  // The first domain service whose "." + Suffix equals the domain's suffix (case counts) opened
  // with the domain; throws TError with NoAuthorityFormat when none serves it.
  void OpenDomainWhoIsPage(const QString& domain);
  // "http://<host>" and "http://www.<domain>" in the browser.
  void OpenHostPage(const QString& host);
  void OpenDomainSite(const QString& domain);
  // A terminal running "telnet <host> 25", the host passed as its own argument. Throws TError for
  // a host that CheckedHostName refuses (before any program is started) and when no terminal
  // program is found.
  void TelnetSMTP(const QString& host);

  // URLs as the look-ups open them (no browser involved).
  static QUrl ServiceUrl(const QString& urlTemplate, const QString& value);
  static QUrl HostUrl(const QString& host);

  void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
  void SetProgramStarter(ProgramStarter starter) { startProgram_ = std::move(starter); }
  // The terminal TelnetSMTP starts; by default x-terminal-emulator, else xterm, from PATH.
  void SetTerminalProgram(const QString& program) { terminalProgram_ = program; }
  // The WhoIs port (43) and how long a query may take; tests point them at a local server.
  void SetWhoIsPort(int port) { whoIsPort_ = port; }
  void SetWhoIsTimeoutMs(int timeoutMs) { whoIsTimeoutMs_ = timeoutMs; }

 private:
  void loadConfigLines(const QStringList& lines);
  const TWhoIsRec& ipService(int index) const;
  void open(const QUrl& url);

  UrlOpener openUrl_;
  ProgramStarter startProgram_;
  QString terminalProgram_;
  int whoIsPort_ = kWhoIsPort;
  int whoIsTimeoutMs_ = 30000;
};

// A host taken from a log as the look-ups pass it on (the host pages, telnet): trimmed, a host
// name or IP address and nothing else (no blanks, paths, ports, or a leading "-" that a program
// would read as an option), international names in their ASCII form. Throws TError
// "Invalid host name: "<host>"".
QString CheckedHostName(const QString& host);

// One WhoIs exchange: connect to host:port, send query + CR LF, read until the server closes.
// Throws TError with the socket's error text, or when timeoutMs pass first.
QString WhoIsQuery(const QString& host, int port, const QString& query, int timeoutMs);

}  // namespace kvt
