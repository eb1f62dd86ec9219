#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

namespace kvt::testing {

// A private unixODBC configuration for tests: its own odbcinst.ini (drivers) and odbc.ini (data
// sources) in a temporary folder, reached through ODBCSYSINI and ODBCINI, so that the machine's
// /etc files are neither read nor changed. Main thread only.
class TOdbcConfig {
 public:
  using TKeys = std::vector<std::pair<QString, QString>>;

  TOdbcConfig();

  // The installed driver library of that file name in the ODBC driver folders; empty when missing.
  static QString DriverLibrary(const QString& fileName);

  void AddDriver(const QString& name, const QString& library);
  void AddDataSource(const QString& name, const QString& driver, const TKeys& keys);
  QString Folder() const { return dir_.path(); }
  QString FilePath(const QString& name) const { return dir_.filePath(name); }

  // Writes both files and points this process at them. unixODBC keeps the paths it read first,
  // so this runs before the process's first ODBC call, once.
  void Activate();
  // The environment of a child process that should use these files.
  QProcessEnvironment Environment() const;

 private:
  void write() const;

  QTemporaryDir dir_;
  std::vector<std::pair<QString, QString>> drivers_;
  std::vector<std::pair<QString, TKeys>> dataSources_;
};

// Driver names registered by TestOdbc(). The MariaDB driver's name names neither MySQL nor MariaDB:
// such names are taken to the native client, and these tests walk the ODBC road.
inline constexpr char kMariaDbOdbcDriver[] = "Connector ODBC (maodbc)";
inline constexpr char kSqliteOdbcDriver[] = "SQLite3 ODBC";
inline constexpr char kFreeTdsOdbcDriver[] = "FreeTDS";
// Data sources: the MariaDB server of the test program (database kOdbcDatabase, as root) and a
// SQLite file in the configuration's folder (SqliteOdbcFile()).
inline constexpr char kMariaDbDataSource[] = "kvt_mariadb";
inline constexpr char kSqliteDataSource[] = "kvt_sqlite";
inline constexpr char kOdbcDatabase[] = "kvt_odbc";

// The configuration of this test program, built and activated at the first call with every driver
// that is installed and the MariaDB server that runs then (MariaDb()).
TOdbcConfig& TestOdbc();
QString SqliteOdbcFile();

}  // namespace kvt::testing
