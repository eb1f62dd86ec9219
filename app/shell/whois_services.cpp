/*
 * Holds the IP and domain look-up services read from configuration lines and turns a look-up into
 * a browser URL, a detached terminal command or a direct WhoIs exchange. Services are picked by
 * index or by domain suffix. URLs and programs are started through function objects that the
 * constructor fills with the desktop defaults, and hosts for the host pages, telnet and WhoIs
 * servers first pass CheckedHostName. WhoIsQuery blocks its caller in a local event loop until the
 * server closes, a socket error occurs or the timer fires.
 */
#include "app/shell/whois_services.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include "app/shell/ansi_text_lines.h"
#include "core/kvt_error.h"

namespace kvt {

namespace {

[[noreturn]] void fail(const QString& message) { throw TError(message.toStdString()); }

// Terminal programs that run a command given as separate arguments after "-e".
QString defaultTerminalProgram() {
  // The first program found on PATH wins, x-terminal-emulator before xterm; an empty result makes
  // TelnetSMTP fail.
  for (const char* name : {"x-terminal-emulator", "xterm"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

}  // namespace

TWhoIsServices::TWhoIsServices()
    : openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      startProgram_([](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
      }) {}

void TWhoIsServices::LoadConfig(const QString& fileName) { loadConfigLines(ReadAnsiTextFile(fileName)); }

void TWhoIsServices::LoadConfigText(const QByteArray& text) { loadConfigLines(AnsiTextLines(text)); }

void TWhoIsServices::loadConfigLines(const QStringList& lines) {
  TWhoIsList* section = nullptr;  // lines before the first section are ignored
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf(u'=');
    // Keys are trimmed and upper-cased, values only trimmed: "name = Example" gives key NAME and
    // value "Example". A section header has no "=", so the whole line becomes its key.
    const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toUpper();
    const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
    // Blank lines and lines starting with ";" are treated as comments.
    if (key.isEmpty() || key.startsWith(u';')) continue;
    if (key == u"[IPWHOIS]" || key == u"[DOMAINWHOIS]") {
      section = key == u"[IPWHOIS]" ? &IPWhoIs : &DomainWhoIs;
      // Each header starts a new record, so the keys after it fill that record, and a repeated key
      // overwrites the earlier value.
      section->append(TWhoIsRec());
      continue;
    }
    if (!section) continue;
    TWhoIsRec& record = section->last();
    if (key == u"NAME")
      record.Name = value;
    else if (key == u"URL")
      record.URL = value;
    else if (key == u"WHOIS")
      record.WhoIs = value;
    else if (key == u"SUFFIX")
      record.Suffix = value;
    else
      fail(QStringLiteral("Unsupported configuration: ") + line);
  }
}

const TWhoIsRec& TWhoIsServices::ipService(int index) const {
  // The index is checked here so that a bad one becomes a TError instead of reaching QList::at.
  if (index < 0 || index >= IPWhoIs.size()) fail(QStringLiteral("List index out of bounds (%1)").arg(index));
  return IPWhoIs.at(index);
}

void TWhoIsServices::open(const QUrl& url) { openUrl_(url); }  // fire-and-forget

QUrl TWhoIsServices::ServiceUrl(const QString& urlTemplate, const QString& value) {
  // Encoded, a value from a log stays one value wherever the template puts it.
  QString text = urlTemplate;
  // Percent-encoding turns a value such as "a b&c" into "a%20b%26c", so it cannot add a path,
  // query or parameter to the template.
  text.replace(QStringLiteral("$VAR$"), QString::fromLatin1(QUrl::toPercentEncoding(value)));
  return QUrl(text, QUrl::TolerantMode);
}

QUrl TWhoIsServices::HostUrl(const QString& host) {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(CheckedHostName(host));
  return url;
}

void TWhoIsServices::OpenIPWhoIsPage(int index, const QString& address) {
  open(ServiceUrl(ipService(index).URL, address));
}

QString TWhoIsServices::QueryWhoIs(int index, const QString& query) {
  return WhoIsQuery(CheckedHostName(ipService(index).WhoIs), whoIsPort_, query, whoIsTimeoutMs_);
}

void TWhoIsServices::OpenDomainWhoIsPage(const QString& domain) {
  const qsizetype dot = domain.lastIndexOf(u'.');
  // The suffix keeps its dot: "mail.example.org" gives ".org", which a service with Suffix "org"
  // matches. A domain without a dot gives an empty suffix that no "." + Suffix equals, so the
  // look-up fails with the message.
  const QString suffix = dot < 0 ? QString() : domain.mid(dot);
  for (const TWhoIsRec& service : DomainWhoIs) {
    if (QStringLiteral(".") + service.Suffix == suffix) {
      open(ServiceUrl(service.URL, domain));
      return;
    }
  }
  QString message = NoAuthorityFormat;
  fail(message.replace(QStringLiteral("%s"), suffix));
}

void TWhoIsServices::OpenHostPage(const QString& host) { open(HostUrl(host)); }

void TWhoIsServices::OpenDomainSite(const QString& domain) { open(HostUrl(QStringLiteral("www.") + domain)); }

void TWhoIsServices::TelnetSMTP(const QString& host) {
  const QString checked = CheckedHostName(host);  // before anything is started
  const QString terminal = terminalProgram_.isEmpty() ? defaultTerminalProgram() : terminalProgram_;
  if (terminal.isEmpty()) fail(QStringLiteral("No terminal program found (x-terminal-emulator or xterm)."));
  // Each part is its own argument to the terminal, so the host reaches telnet as a single word.
  startProgram_(terminal, {QStringLiteral("-e"), QStringLiteral("telnet"), checked, QStringLiteral("25")});
}

QString CheckedHostName(const QString& host) {
  const QString trimmed = host.trimmed();
  QUrl url;
  url.setHost(trimmed, QUrl::StrictMode);
  // Refused in its own right, whatever the URL rules say: a program given the host would read a
  // leading "-" as an option.
  if (trimmed.startsWith(u'-') || !url.isValid() || url.host().isEmpty())
    fail(QStringLiteral("Invalid host name: \"%1\"").arg(host));
  return url.host(QUrl::EncodeUnicode);
}

QString WhoIsQuery(const QString& host, int port, const QString& query, int timeoutMs) {
  QTcpSocket socket;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QByteArray answer;
  QString error;
  bool done = false;
  // Every way out (close, error, timeout) goes through finish, which records that the exchange
  // ended and leaves the loop.
  const auto finish = [&] {
    done = true;
    loop.quit();
  };
  QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(query.toUtf8() + "\r\n"); });
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
  QObject::connect(&socket, &QTcpSocket::disconnected, finish);
  QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError code) {
    if (code != QAbstractSocket::RemoteHostClosedError)
      error = socket.errorString();  // closing ends the answer
    finish();
  });
  QObject::connect(&timer, &QTimer::timeout, [&] {
    error = QStringLiteral("WhoIs server \"%1\" did not answer within %2 seconds.")
                .arg(host, QString::number(timeoutMs / 1000.0));
    finish();
  });
  timer.start(timeoutMs);
  socket.connectToHost(host, static_cast<quint16>(port));
  // done is checked because a finish that ran before exec() would not stop a loop started
  // afterwards.
  if (!done) loop.exec();
  // Bytes that arrived after the last readyRead are collected before the socket is closed.
  answer += socket.readAll();
  QObject::disconnect(&socket, nullptr, nullptr, nullptr);  // the handlers use locals that end here
  // abort drops the connection at once instead of waiting for pending data.
  socket.abort();
  if (!error.isEmpty()) fail(error);
  return QString::fromUtf8(answer);
}

}  // namespace kvt
