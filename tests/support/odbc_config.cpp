/*
 * Collects ODBC drivers and data sources in memory, then writes them as INI sections into
 * odbcinst.ini and odbc.ini inside the temporary folder. Activate points this process at those
 * files through its environment, while Environment hands the same paths to a child process and
 * leaves this process alone. DriverLibrary returns the first match in the search folders. TestOdbc
 * builds a single configuration on its first call: it registers only drivers whose library is
 * found, adds the MariaDB data source only when a server runs at that moment, and always adds the
 * SQLite one.
 */
#include "tests/support/odbc_config.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <stdexcept>

#include "tests/support/mariadb_server.h"

namespace kvt::testing {

namespace {

// The order is the search order: each /usr/lib/<name>/odbc whose name matches *-linux-* comes
// first, then the generic folders, so DriverLibrary prefers the former.
QStringList driverFolders() {
  QStringList folders;
  for (const QString& multiarch :
       QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-*")}, QDir::Dirs))
    folders << QStringLiteral("/usr/lib/") + multiarch + QStringLiteral("/odbc");
  folders << QStringLiteral("/usr/lib/odbc") << QStringLiteral("/usr/local/lib/odbc")
          << QStringLiteral("/usr/local/lib");
  return folders;
}

// Section "FreeTDS" with Driver=/x.so gives "[FreeTDS]\nDriver=/x.so\n\n"; the trailing blank line
// keeps concatenated sections apart.
QString iniText(const QString& section, const TOdbcConfig::TKeys& keys) {
  QString text = '[' + section + QStringLiteral("]\n");
  for (const auto& [key, value] : keys) text += key + '=' + value + '\n';
  return text + '\n';
}

void writeFile(const QString& path, const QString& text) {
  QFile file(path);
  // Truncate makes each call replace the whole file, so calling write again drops what was written
  // before.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
    throw std::runtime_error("Cannot write " + path.toStdString());
}

}  // namespace

TOdbcConfig::TOdbcConfig() {
  // Throwing here means no configuration exists without a usable folder.
  if (!dir_.isValid())
    throw std::runtime_error("Cannot create a temporary folder: " + dir_.errorString().toStdString());
}

QString TOdbcConfig::DriverLibrary(const QString& fileName) {
  for (const QString& folder : driverFolders()) {
    const QString path = folder + '/' + fileName;
    if (QFile::exists(path)) return path;
  }
  return {};
}

void TOdbcConfig::AddDriver(const QString& name, const QString& library) {
  drivers_.emplace_back(name, library);
}

void TOdbcConfig::AddDataSource(const QString& name, const QString& driver, const TKeys& keys) {
  TKeys all{{QStringLiteral("Driver"), driver}};
  all.insert(all.end(), keys.begin(), keys.end());
  dataSources_.emplace_back(name, all);
}

void TOdbcConfig::write() const {
  QString drivers;
  for (const auto& [name, library] : drivers_)
    drivers += iniText(name, {{QStringLiteral("Driver"), library}});
  QString sources;
  for (const auto& [name, keys] : dataSources_) sources += iniText(name, keys);
  writeFile(FilePath(QStringLiteral("odbcinst.ini")), drivers);
  writeFile(FilePath(QStringLiteral("odbc.ini")), sources);
}

void TOdbcConfig::Activate() {
  write();
  // ODBCSYSINI names the folder that holds odbcinst.ini, while ODBCINI names the odbc.ini file
  // itself.
  qputenv("ODBCSYSINI", QFile::encodeName(Folder()));
  qputenv("ODBCINI", QFile::encodeName(FilePath(QStringLiteral("odbc.ini"))));
}

QProcessEnvironment TOdbcConfig::Environment() const {
  // Starts from the full system environment, so the child keeps PATH and everything else.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ODBCSYSINI"), Folder());
  env.insert(QStringLiteral("ODBCINI"), FilePath(QStringLiteral("odbc.ini")));
  return env;
}

TOdbcConfig& TestOdbc() {
  // The static initializer runs once, so a MariaDB server started after the first call never gets
  // a data source.
  static const std::unique_ptr<TOdbcConfig> config = [] {
    auto built = std::make_unique<TOdbcConfig>();
    const struct {
      const char* name;
      const char* library;
    } drivers[] = {{kMariaDbOdbcDriver, "libmaodbc.so"},
                   {kSqliteOdbcDriver, "libsqlite3odbc.so"},
                   {kFreeTdsOdbcDriver, "libtdsodbc.so"}};
    for (const auto& driver : drivers) {
      const QString library = TOdbcConfig::DriverLibrary(QLatin1String(driver.library));
      // A driver whose library is missing is not registered, but data sources that name it are
      // still written.
      if (!library.isEmpty()) built->AddDriver(QLatin1String(driver.name), library);
    }
    if (const TMariaDbServer* server = MariaDb())
      built->AddDataSource(QLatin1String(kMariaDbDataSource), QLatin1String(kMariaDbOdbcDriver),
                           {{QStringLiteral("Socket"), server->SocketPath()},
                            {QStringLiteral("Database"), QLatin1String(kOdbcDatabase)},
                            {QStringLiteral("User"), QStringLiteral("root")}});
    // The SQLite file sits in the configuration's folder and is removed together with it.
    built->AddDataSource(QLatin1String(kSqliteDataSource), QLatin1String(kSqliteOdbcDriver),
                         {{QStringLiteral("Database"), built->FilePath(QStringLiteral("kvt_sqlite.db"))}});
    built->Activate();
    return built;
  }();
  return *config;
}

// Calling this also builds and activates the configuration if nothing has yet.
QString SqliteOdbcFile() { return TestOdbc().FilePath(QStringLiteral("kvt_sqlite.db")); }

}  // namespace kvt::testing
