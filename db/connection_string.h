#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QSqlError;

namespace kvt {

// The connection-string key that bounds the waits of a MySQL or ODBC connection, in whole
// seconds from 1 to 86400 (60 when absent): connecting, each network read or write (a few
// seconds more, so that a lock wait ends with its own error rather than a lost connection) and
// a MySQL table lock. SQLite keeps its busy timeout of 10 seconds. Example:
//   Provider=MSDASQL.1;Timeout=30;Extended Properties="Driver={MySQL ODBC 3.51 Driver};..."
inline constexpr const char* kTimeoutKey = "Timeout";
inline constexpr int kDefaultTimeoutSeconds = 60;

// What a stored ADO connection string means on this platform.
struct TConnectionTarget {
  QString provider;        // as written in the string ("SQLite", "MSDASQL.1", ...)
  QString driver;          // Qt driver: "QSQLITE", "QMYSQL" or "QODBC"
  QString databaseName;    // file (SQLite), schema (MySQL) or ODBC connection text (QODBC)
  QString host;
  int port = -1;
  // Given to the driver separately; empty for QODBC, whose connection text carries them.
  QString user;
  QString password;
  QString connectOptions;  // Qt driver options ("UNIX_SOCKET=...", ...)
  // The longest wait of the session for a table lock, in seconds (see kTimeoutKey).
  int timeoutSeconds = kDefaultTimeoutSeconds;
  // The bound on every network read and write (BoundNetworkWaits); 0 when reads are unbounded.
  int boundWaitSeconds = 0;
};

// Bounds every network read and write of a MySQL target to seconds; other targets stay as they
// are (ODBC bounds its waits by Timeout already, SQLite has no network).
void BoundNetworkWaits(TConnectionTarget& target, int seconds);
// The first line of the error of a statement whose bounded connection was lost.
QString LostConnectionText(int boundSeconds);
// The client lost the server: it stopped answering within the bound, or ended the connection.
bool IsLostConnection(const QSqlError& error);

// Translates an ADO connection string:
//   Provider=SQLite;Data Source=<file>                                   -> QSQLITE
//   Provider=MSDASQL...;Extended Properties="Driver={MySQL...};Server=;Port=;Database=;UID=;PWD="
//                                                                         -> QMYSQL (Socket= too)
//   Provider=MSDASQL... with any other ODBC text (DSN=..., Driver=...)   -> QODBC with that text
//   Provider=SQLOLEDB...  (Data Source, Initial Catalog, User ID, Password) -> QODBC via FreeTDS
//   Provider=Microsoft.Jet.OLEDB... (Data Source=<file.mdb>)             -> QODBC with an Access driver
// The MySQL and ODBC targets carry the driver's timeout options (see kTimeoutKey).
// Throws TDbError naming the provider when it is unknown or cannot be used here (Integrated
// Security, no Access driver registered, a Qt driver that is not installed), or for a bad port
// or timeout.
TConnectionTarget TranslateConnectionString(const QString& connectionString);
// The same with the given list of registered ODBC driver names instead of asking unixODBC.
TConnectionTarget TranslateConnectionString(const QString& connectionString, const QStringList& odbcDrivers);

// Names of the ODBC drivers registered with unixODBC ("odbcinst -q -d", else /etc/odbcinst.ini).
QStringList RegisteredOdbcDrivers();

// The connection string with every password value replaced by "****", for logs and screens.
QString MaskPassword(const QString& connectionString);

// Where the password values stand in a connection string (as MaskPassword finds them), for a
// caller that must overwrite them in place. Quotes around a value belong to its range.
struct TTextRange {
  qsizetype begin = 0;
  qsizetype length = 0;
};
std::vector<TTextRange> PasswordRanges(const QString& connectionString);

// Key=value parts of an ADO or ODBC string; keys upper-cased, values unquoted ('"', "'" and '{}').
QString ConnectionStringValue(const QString& connectionString, const QString& key);

}  // namespace kvt
