#include "db/connection_string.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/db_error.h"

namespace kvt {

namespace {

constexpr char kMask[] = "****";
// A password may sit in a value nested in a value (Extended Properties); real strings nest two
// levels. Deeper values that look nested are masked whole, so masking stays linear in the text.
constexpr int kMaxMaskedNesting = 4;
constexpr int kSqliteBusyTimeoutMs = 10000;
constexpr int kMaxTimeoutSeconds = 86400;
// A network wait may take the whole lock wait and the answer's way back.
constexpr int kNetworkMarginSeconds = 10;

// One key=value part of a connection string, with where its value stands in the text so that
// MaskPassword can replace it without touching anything else.
struct TPart {
  QString key;    // trimmed, upper case
  QString value;  // unquoted
  QChar quote;    // '"', '\'', '{' or none
  bool closed = false;  // the quote was closed before the end of the text
  qsizetype partBegin = 0;
  qsizetype valueBegin = 0;
  qsizetype valueEnd = 0;
  qsizetype partEnd = 0;  // the ';' or the end of the text
};

// ADO and ODBC syntax: parts separated by ';'; a value may be quoted with '"' or '\'' (the quote
// doubled inside) or with ODBC braces ("}}" inside). Parts without '=' are ignored.
std::vector<TPart> splitParts(const QString& text) {
  std::vector<TPart> parts;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype keyBegin = i;
    while (i < n && text[i] != '=' && text[i] != ';') ++i;
    if (i >= n || text[i] == ';') {
      ++i;
      continue;
    }
    TPart part;
    part.partBegin = keyBegin;
    part.key = text.mid(keyBegin, i - keyBegin).trimmed().toUpper();
    ++i;  // '='
    while (i < n && text[i].isSpace() && text[i] != ';') ++i;
    part.valueBegin = i;
    const QChar first = i < n ? text[i] : QChar();
    if (first == '"' || first == '\'' || first == '{') {
      const QChar close = first == '{' ? QChar('}') : first;
      part.quote = first;
      ++i;
      while (i < n) {
        if (text[i] == close) {
          if (i + 1 < n && text[i + 1] == close) {
            part.value += close;
            i += 2;
            continue;
          }
          ++i;
          part.closed = true;
          break;
        }
        part.value += text[i++];
      }
      part.valueEnd = i;
      while (i < n && text[i] != ';') ++i;  // anything after the closing quote is ignored
    } else {
      while (i < n && text[i] != ';') ++i;
      part.valueEnd = i;
      part.value = text.mid(part.valueBegin, i - part.valueBegin).trimmed();
    }
    part.partEnd = i;
    ++i;  // ';'
    if (!part.key.isEmpty()) parts.push_back(std::move(part));
  }
  return parts;
}

QString valueOf(const std::vector<TPart>& parts, const QString& upperKey) {
  for (const TPart& part : parts)
    if (part.key == upperKey) return part.value;
  return {};
}

// The first of several synonyms that is present (ODBC drivers accept more than one name).
QString valueOf(const std::vector<TPart>& parts, std::initializer_list<const char*> upperKeys) {
  for (const char* key : upperKeys)
    for (const TPart& part : parts)
      if (part.key == QLatin1String(key)) return part.value;
  return {};
}

bool hasKey(const std::vector<TPart>& parts, const QString& upperKey) {
  for (const TPart& part : parts)
    if (part.key == upperKey) return true;
  return false;
}

bool isPasswordKey(const QString& upperKey) { return upperKey == "PWD" || upperKey.endsWith("PASSWORD"); }

// A value written into an ODBC text: braces when it holds anything that would end or quote it.
QString odbcValue(const QString& value) {
  static const QRegularExpression special(QStringLiteral("[;{}=]|^\\s|\\s$"));
  if (!value.contains(special)) return value;
  return '{' + QString(value).replace('}', QStringLiteral("}}")) + '}';
}

void appendOdbc(QString& text, const char* key, const QString& value) {
  if (value.isEmpty()) return;
  if (!text.isEmpty()) text += ';';
  text += QLatin1String(key) + '=' + odbcValue(value);
}

QString describeOdbcDrivers(const QStringList& drivers) {
  return drivers.isEmpty() ? QStringLiteral("none") : drivers.join(QStringLiteral(", "));
}

QString firstDriverContaining(const QStringList& drivers, std::initializer_list<const char*> words) {
  for (const QString& driver : drivers)
    for (const char* word : words)
      if (driver.contains(QLatin1String(word), Qt::CaseInsensitive)) return driver;
  return {};
}

// QODBC prefixes "DSN=" to a text that names neither DRIVER= nor SERVER=, so a data source text
// is handed over as "<dsn>;<other parts>".
QString qodbcDatabaseName(const QString& odbcText) {
  if (odbcText.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
      odbcText.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
    return odbcText;
  const std::vector<TPart> parts = splitParts(odbcText);
  if (!hasKey(parts, QStringLiteral("DSN"))) return odbcText;
  QString name = valueOf(parts, QStringLiteral("DSN"));
  for (const TPart& part : parts)
    if (part.key != "DSN")
      name += ';' + odbcText.mid(part.partBegin, part.valueEnd - part.partBegin).trimmed();
  return name;
}

QString qtDriverPackage(const QString& driver) {
  if (driver == "QSQLITE") return QStringLiteral("libqt6sql6-sqlite");
  if (driver == "QMYSQL") return QStringLiteral("libqt6sql6-mysql");
  return QStringLiteral("libqt6sql6-odbc");
}

[[noreturn]] void fail(const QString& message) { throw TDbError(message.toStdString()); }

TConnectionTarget sqliteTarget(const std::vector<TPart>& parts) {
  TConnectionTarget target;
  target.driver = QStringLiteral("QSQLITE");
  target.databaseName = valueOf(parts, QStringLiteral("DATA SOURCE"));
  if (target.databaseName.isEmpty())
    fail(QStringLiteral("The SQLite connection string names no database file (Data Source=<file>)."));
  target.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs);
  // A "file:" URI names a file by its bytes (escapes), whatever SQLite's build assumes.
  if (target.databaseName.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
    target.connectOptions += QLatin1String(";QSQLITE_OPEN_URI");
  return target;
}

bool isMySqlOdbcDriver(const QString& driverName) {
  return driverName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive) ||
         driverName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}

TConnectionTarget mysqlTarget(const std::vector<TPart>& adoParts, const std::vector<TPart>& odbcParts) {
  TConnectionTarget target;
  target.driver = QStringLiteral("QMYSQL");
  target.host = valueOf(odbcParts, {"SERVER", "HOST"});
  target.databaseName = valueOf(odbcParts, {"DATABASE", "DB"});
  target.user = valueOf(odbcParts, {"UID", "USER"});
  target.password = valueOf(odbcParts, {"PWD", "PASSWORD"});
  if (target.user.isEmpty()) target.user = valueOf(adoParts, QStringLiteral("USER ID"));
  if (target.password.isEmpty()) target.password = valueOf(adoParts, QStringLiteral("PASSWORD"));
  const QString port = valueOf(odbcParts, QStringLiteral("PORT"));
  if (!port.isEmpty()) {
    bool ok = false;
    target.port = port.toInt(&ok);
    if (!ok || target.port <= 0 || target.port > 65535)
      fail(QStringLiteral("The port \"%1\" in the connection string is not a valid port number.").arg(port));
  }
  const QString socket = valueOf(odbcParts, QStringLiteral("SOCKET"));
  if (!socket.isEmpty()) target.connectOptions = QStringLiteral("UNIX_SOCKET=") + socket;
  return target;
}

TConnectionTarget msdasqlTarget(const QString& provider, const std::vector<TPart>& parts) {
  QString odbcText = valueOf(parts, QStringLiteral("EXTENDED PROPERTIES"));
  if (odbcText.isEmpty()) {
    // The data-link form: the data source name and the credentials as ADO keys.
    appendOdbc(odbcText, "DSN", valueOf(parts, QStringLiteral("DATA SOURCE")));
    if (!odbcText.isEmpty()) {
      appendOdbc(odbcText, "UID", valueOf(parts, QStringLiteral("USER ID")));
      appendOdbc(odbcText, "PWD", valueOf(parts, QStringLiteral("PASSWORD")));
    }
  }
  if (odbcText.isEmpty())
    fail(QStringLiteral("The connection string of provider \"%1\" names no ODBC data source "
                        "(Extended Properties or Data Source).")
             .arg(provider));
  const std::vector<TPart> odbcParts = splitParts(odbcText);
  if (isMySqlOdbcDriver(valueOf(odbcParts, QStringLiteral("DRIVER")))) return mysqlTarget(parts, odbcParts);
  TConnectionTarget target;
  target.driver = QStringLiteral("QODBC");
  target.databaseName = qodbcDatabaseName(odbcText);
  return target;
}

bool isIntegratedSecurity(const std::vector<TPart>& parts) {
  const QString integrated = valueOf(parts, QStringLiteral("INTEGRATED SECURITY")).toUpper();
  const QString trusted = valueOf(parts, QStringLiteral("TRUSTED_CONNECTION")).toUpper();
  return integrated == "SSPI" || integrated == "TRUE" || integrated == "YES" || trusted == "YES" ||
         trusted == "TRUE";
}

TConnectionTarget sqlServerTarget(const QString& provider, const std::vector<TPart>& parts,
                                  const QStringList& odbcDrivers) {
  if (isIntegratedSecurity(parts))
    fail(QStringLiteral("Windows authentication (Integrated Security) of provider \"%1\" is not supported on "
                        "this platform: give a User ID and a Password.")
             .arg(provider));
  const QString driver = firstDriverContaining(odbcDrivers, {"FreeTDS"});
  if (driver.isEmpty())
    fail(QStringLiteral(
             "Provider \"%1\" (Microsoft SQL Server) needs the FreeTDS ODBC driver (package tdsodbc), "
             "which is not registered with unixODBC. Registered drivers: %2.")
             .arg(provider, describeOdbcDrivers(odbcDrivers)));
  // "server,port" is the SQL Server way to give a port; FreeTDS wants it as Port.
  QString server = valueOf(parts, {"DATA SOURCE", "SERVER", "ADDRESS"});
  QString port;
  const qsizetype comma = server.lastIndexOf(',');
  if (comma >= 0) {
    port = server.mid(comma + 1).trimmed();
    server = server.left(comma).trimmed();
  }
  QString odbcText = QStringLiteral("Driver={%1}").arg(QString(driver).replace('}', QStringLiteral("}}")));
  appendOdbc(odbcText, "Server", server);
  appendOdbc(odbcText, "Port", port);
  appendOdbc(odbcText, "Database", valueOf(parts, {"INITIAL CATALOG", "DATABASE"}));
  appendOdbc(odbcText, "UID", valueOf(parts, {"USER ID", "UID"}));
  appendOdbc(odbcText, "PWD", valueOf(parts, {"PASSWORD", "PWD"}));
  TConnectionTarget target;
  target.driver = QStringLiteral("QODBC");
  target.databaseName = odbcText;
  return target;
}

TConnectionTarget accessTarget(const QString& provider, const std::vector<TPart>& parts,
                               const QStringList& odbcDrivers) {
  const QString driver = firstDriverContaining(odbcDrivers, {"Access", "MDB"});
  if (driver.isEmpty())
    fail(QStringLiteral("Provider \"%1\" (Microsoft Access files) needs an Access ODBC driver, and none is "
                        "registered with unixODBC (registered drivers: %2). Use SQLite or MySQL instead.")
             .arg(provider, describeOdbcDrivers(odbcDrivers)));
  const QString file = valueOf(parts, QStringLiteral("DATA SOURCE"));
  if (file.isEmpty())
    fail(QStringLiteral("The connection string of provider \"%1\" names no database file (Data Source).")
             .arg(provider));
  QString odbcText = QStringLiteral("Driver={%1}").arg(QString(driver).replace('}', QStringLiteral("}}")));
  appendOdbc(odbcText, "DBQ", file);
  appendOdbc(odbcText, "UID", valueOf(parts, QStringLiteral("USER ID")));
  appendOdbc(odbcText, "PWD", valueOf(parts, {"JET OLEDB:DATABASE PASSWORD", "PASSWORD"}));
  TConnectionTarget target;
  target.driver = QStringLiteral("QODBC");
  target.databaseName = odbcText;
  return target;
}

QStringList iniSectionNames(const QByteArray& text) {
  QStringList names;
  for (const QByteArray& rawLine : text.split('\n')) {
    const QString line = QString::fromLocal8Bit(rawLine).trimmed();
    if (line.startsWith('[') && line.endsWith(']') && line.size() > 2) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      if (name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0 && !names.contains(name))
        names << name;
    }
  }
  return names;
}

int timeoutSeconds(const std::vector<TPart>& parts) {
  const QString text = valueOf(parts, QString::fromLatin1(kTimeoutKey).toUpper());
  if (text.isEmpty()) return kDefaultTimeoutSeconds;
  bool ok = false;
  const int seconds = text.toInt(&ok);
  if (!ok || seconds < 1 || seconds > kMaxTimeoutSeconds)
    fail(
        QStringLiteral("The timeout \"%1\" in the connection string is not a number of seconds from 1 to %2.")
            .arg(text)
            .arg(kMaxTimeoutSeconds));
  return seconds;
}

void appendOption(QString& options, const QString& option) {
  if (!options.isEmpty()) options += ';';
  options += option;
}

// Without these a connection waits as long as the network or the server lets it: a day for a
// MySQL table lock, for ever for a server that stopped answering. MySQL's read timeout is not
// set: it bounds every wait for a statement's answer, and a report over millions of rows may
// rightly take minutes before its first row (the windows' Cancel stops it).
void addTimeoutOptions(TConnectionTarget& target, int seconds) {
  target.timeoutSeconds = seconds;
  const int network = seconds + kNetworkMarginSeconds;
  if (target.driver == "QMYSQL") {
    appendOption(target.connectOptions, QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(seconds));
    appendOption(target.connectOptions, QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(network));
  } else if (target.driver == "QODBC") {
    appendOption(target.connectOptions, QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(seconds));
    appendOption(target.connectOptions, QStringLiteral("SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(network));
  }
}

// The driver list is a function: asking unixODBC starts a process, which only SQL Server and
// Access strings need.
TConnectionTarget translate(const QString& connectionString,
                            const std::function<QStringList()>& odbcDrivers) {
  if (connectionString.trimmed().isEmpty()) fail(QStringLiteral("The connection string is empty."));
  const std::vector<TPart> parts = splitParts(connectionString);
  const QString provider = valueOf(parts, QStringLiteral("PROVIDER"));
  // Without a provider ADO hands the whole text to the ODBC provider.
  const bool odbcOnly =
      provider.isEmpty() && (hasKey(parts, QStringLiteral("DSN")) || hasKey(parts, QStringLiteral("DRIVER")));
  const QString upper = provider.toUpper();
  TConnectionTarget target;
  if (odbcOnly) {
    TPart whole;
    whole.key = QStringLiteral("EXTENDED PROPERTIES");
    whole.value = connectionString;
    target = msdasqlTarget(QStringLiteral("MSDASQL"), {whole});
  } else if (upper == "SQLITE") {
    target = sqliteTarget(parts);
  } else if (upper.startsWith("MSDASQL")) {
    target = msdasqlTarget(provider, parts);
  } else if (upper.startsWith("SQLOLEDB")) {
    target = sqlServerTarget(provider, parts, odbcDrivers());
  } else if (upper.startsWith("MICROSOFT.JET.OLEDB")) {
    target = accessTarget(provider, parts, odbcDrivers());
  } else if (provider.isEmpty()) {
    fail(
        QStringLiteral("The connection string names no database provider (Provider=...). Use SQLite, MSDASQL "
                       "(MySQL or ODBC), SQLOLEDB or Microsoft.Jet.OLEDB."));
  } else {
    fail(
        QStringLiteral("Database provider \"%1\" is not supported here. Use SQLite, MSDASQL (MySQL or ODBC), "
                       "SQLOLEDB or Microsoft.Jet.OLEDB.")
            .arg(provider));
  }
  target.provider = provider;
  addTimeoutOptions(target, timeoutSeconds(parts));
  if (!QSqlDatabase::isDriverAvailable(target.driver))
    fail(QStringLiteral("Database provider \"%1\" needs the Qt database driver %2, which is not installed "
                        "(package %3).")
             .arg(provider.isEmpty() ? QStringLiteral("MSDASQL") : provider, target.driver,
                  qtDriverPackage(target.driver)));
  return target;
}

}  // namespace

QStringList RegisteredOdbcDrivers() {
  QProcess odbcinst;
  odbcinst.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
  if (odbcinst.waitForFinished(5000) && odbcinst.exitStatus() == QProcess::NormalExit &&
      odbcinst.exitCode() == 0)
    return iniSectionNames(odbcinst.readAllStandardOutput());
  QFile ini(QStringLiteral("/etc/odbcinst.ini"));
  if (!ini.open(QIODevice::ReadOnly)) return {};
  return iniSectionNames(ini.readAll());
}

TConnectionTarget TranslateConnectionString(const QString& connectionString) {
  return translate(connectionString, RegisteredOdbcDrivers);
}

TConnectionTarget TranslateConnectionString(const QString& connectionString, const QStringList& odbcDrivers) {
  return translate(connectionString, [&odbcDrivers] { return odbcDrivers; });
}

namespace {

// The value quoted again as it was written; an unclosed quote stays unclosed, so that masking
// never adds a closing quote that the next level out would then double.
QString requoted(const TPart& part, const QString& value) {
  if (part.quote.isNull()) return value;
  const QChar close = part.quote == '{' ? QChar('}') : part.quote;
  return part.quote + QString(value).replace(close, QString(2, close)) + (part.closed ? QString(close) : QString());
}

QString maskPasswords(const QString& connectionString, int nesting) {
  const std::vector<TPart> parts = splitParts(connectionString);
  QString masked;
  qsizetype copied = 0;
  for (const TPart& part : parts) {
    QString replacement;
    // A hidden value takes what follows its closing quote with it: the mask of a mask is the same.
    qsizetype replacedEnd = part.partEnd;
    if (isPasswordKey(part.key)) {
      if (part.value.isEmpty()) continue;  // nothing to hide
      replacement = QLatin1String(kMask);
    } else if (part.value.contains('=') && part.key != "DRIVER") {
      // A nested string (Extended Properties) may carry its own password. A driver's value is a
      // name, whatever it holds: masking it could change the driver a string selects.
      if (nesting >= kMaxMaskedNesting) {
        replacement = QLatin1String(kMask);
      } else {
        const QString inner = maskPasswords(part.value, nesting + 1);
        if (inner == part.value) continue;
        replacement = requoted(part, inner);
        replacedEnd = part.valueEnd;
      }
    } else {
      continue;
    }
    masked += QStringView(connectionString).mid(copied, part.valueBegin - copied);
    masked += replacement;
    copied = replacedEnd;
  }
  masked += QStringView(connectionString).mid(copied);
  return masked;
}

// Adds where the password values of text stand, shifted by offset. A nested value whose text is
// not its value as written (doubled quotes), or nested too deep, counts whole.
void addPasswordRanges(const QString& text, qsizetype offset, int nesting, std::vector<TTextRange>& ranges) {
  for (const TPart& part : splitParts(text)) {
    const TTextRange whole{offset + part.valueBegin, part.valueEnd - part.valueBegin};
    if (isPasswordKey(part.key)) {
      if (!part.value.isEmpty()) ranges.push_back(whole);
    } else if (part.value.contains('=') && part.key != "DRIVER") {  // a driver's value is a name, as in the mask
      const qsizetype innerBegin = part.valueBegin + (part.quote.isNull() ? 0 : 1);
      const bool asWritten = QStringView(text).mid(innerBegin, part.value.size()) == part.value;
      if (nesting < kMaxMaskedNesting && asWritten)
        addPasswordRanges(part.value, offset + innerBegin, nesting + 1, ranges);
      else if (maskPasswords(part.value, nesting + 1) != part.value)
        ranges.push_back(whole);
    }
  }
}

}  // namespace

QString MaskPassword(const QString& connectionString) { return maskPasswords(connectionString, 0); }

std::vector<TTextRange> PasswordRanges(const QString& connectionString) {
  std::vector<TTextRange> ranges;
  addPasswordRanges(connectionString, 0, 0, ranges);
  return ranges;
}

QString ConnectionStringValue(const QString& connectionString, const QString& key) {
  return valueOf(splitParts(connectionString), key.trimmed().toUpper());
}

void BoundNetworkWaits(TConnectionTarget& target, int seconds) {
  if (target.driver != "QMYSQL") return;
  QStringList options = target.connectOptions.split(';', Qt::SkipEmptyParts);
  options.removeIf([](const QString& option) { return option.startsWith(QLatin1String("MYSQL_OPT_WRITE_TIMEOUT=")); });
  options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(seconds)
          << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(seconds);
  target.connectOptions = options.join(';');
  target.boundWaitSeconds = seconds;
}

QString LostConnectionText(int boundSeconds) {
  return QStringLiteral("The database server did not answer within %1 seconds, or it closed the connection.")
      .arg(boundSeconds);
}

bool IsLostConnection(const QSqlError& error) {
  // MySQL client errors: server gone away, lost connection during a query.
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("2006") || code == QLatin1String("2013");
}

}  // namespace kvt
