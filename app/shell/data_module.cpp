/*
 * The data module TDM is one process-wide object, reachable through DM() once constructed. It owns
 * the database connection cnn, the domain list and the WhoIs services. DataModuleCreate loads the
 * stored settings, which may connect. Each successful connect saves the settings and then runs the
 * dialect's after-connect statements. Settings live in a per-user QSettings file that is kept
 * readable by its owner only. Free helpers convert dates to day numbers, copy item models as
 * tab-separated text, and list files by mask.
 */
#include "app/shell/data_module.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <memory>
#include <optional>

#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "app/shell/settings_writer.h"
#include "core/default_files.h"
#include "core/kvt_error.h"
#include "core/log_file.h"
#include "db/connection_string.h"
#include "db/query_task.h"
#include "db/shared_connection.h"
#include "db/table_statements.h"

namespace kvt {

namespace {

// The last TDM constructed becomes the instance, and a destructor clears it only if it is its own.
TDM* instance = nullptr;

const QString kDSN = QStringLiteral("DSN");
const QString kSQLsyntax = QStringLiteral("SQLsyntax");
const QString kDomainGetMethod = QStringLiteral("DomainGetMethod");
const QString kDomainGetURL = QStringLiteral("DomainGetURL");
const QString kDomainGetFile = QStringLiteral("DomainGetFile");
const QString kDateFrom = QStringLiteral("DateFrom");
const QString kDateTo = QStringLiteral("DateTo");

// Day numbers count from this date: DayNumberOf(1899-12-31) is 1 and DayNumberOf(1900-01-01) is 2.
const QDate kDayZero(1899, 12, 30);

QString dataFolder() { return QString::fromStdString(DataFolder()); }

// The data folder's copy of a shipped file, copied there on first use.
QString dataFile(const QString& name) {
  try {
    EnsureDataFile(name.toStdString());
  } catch (const std::exception& error) {
    // The path is returned even when the copy failed, so callers check that the file exists, as
    // DataModuleCreate does.
    WriteLog(error.what(), llWarning);  // the program works on without the default file
  }
  return dataFolder() + name;
}

struct TServerColumn {
  const char* column;
  const char* table;
};
constexpr TServerColumn kServerColumns[kLogTypeCount] = {
    {"lg_Server", "smtp"}, {"pop_Server", "pop3"}, {"as_Server", "antispam"}, {"av_Server", "antivirus"}};

}  // namespace

TDM::TDM(QObject* parent) : QObject(parent), settingsWriter_(std::make_unique<TSettingsWriter>()) {
  instance = this;
}

TDM::~TDM() {
  if (instance == this) instance = nullptr;
}

TDM& TDM::DM() {
  if (!instance) throw TError("The data module has not been created.");
  return *instance;
}

bool TDM::Exists() { return instance != nullptr; }

QString TDM::DefaultConnectionString() {
  return QStringLiteral("Provider=SQLite;Data Source=") + dataFolder() + QStringLiteral("kvt.db");
}

void TDM::DataModuleCreate() {
  // Each step runs whatever happened before, so a failed connect still leaves the WhoIs
  // services and the localized messages in place; the first failure is reported at the end.
  QString firstError;
  // Only exceptions derived from std::exception are caught and kept here. The first message wins
  // and later steps still run.
  const auto step = [&firstError](auto&& action) {
    try {
      action();
    } catch (const std::exception& e) {
      if (firstError.isEmpty()) firstError = QString::fromStdString(e.what());
    }
  };
  step([this] {
    LoadSettings();
    // A first run works at once on the embedded database: opening the default file asks nothing.
    if (startedWithoutStoredDSN_ && syntax_ == ssSQLite)
      SetConnectionString(DefaultConnectionString());
  });
  step([this] {
    const QString config = dataFile(QString::fromLatin1(TWhoIsServices::kConfigFileName));
    if (QFileInfo::exists(config)) WhoIs.LoadConfig(config);
  });
  step([this] {
    WhoIs.NoAuthorityFormat =
        LocalizedString(QStringLiteral("TDM"), QStringLiteral("sNoAutority"), WhoIs.NoAuthorityFormat);
  });
  if (!firstError.isEmpty()) throw TError(firstError.toStdString());
}

// The old connection is always closed and connectionChanged(false) is emitted, even when the same
// string is set again. An empty string leaves the module closed.
void TDM::SetConnectionString(const QString& text) {
  dsn_ = text;
  CloseConnection();
  if (!text.isEmpty()) openStored();
}

void TDM::CloseConnection() {
  cnn.Close();
  emit connectionChanged(false);
}

void TDM::EnsureConnected() {
  if (cnn.IsOpen()) return;
  if (dsn_.isEmpty()) throw TError("No database connection is configured.");
  openStored();
}

void TDM::openStored() {
  try {
    cnn.Connect(dsn_, syntax_);
    cnnAfterConnect();
  } catch (const std::exception& error) {
    // A failed connect or after-connect step is rethrown with DatabaseOpenErrorText's wording.
    // connectionChanged(true) is emitted only when both succeed.
    throw TError(DatabaseOpenErrorText(dsn_, QString::fromUtf8(error.what())).toStdString());
  }
  emit connectionChanged(true);
}

QString DatabaseOpenErrorText(const QString& connectionString, const QString& error) {
  // A database file's own errors ("file is not a database") do not say which file.
  if (ConnectionStringValue(connectionString, QStringLiteral("Provider")).compare("SQLite", Qt::CaseInsensitive) != 0)
    return error;
  // For a SQLite string the message names the file from Data Source and tells the user how to
  // continue; any other provider's error is passed through unchanged.
  const QString file = ConnectionStringValue(connectionString, QStringLiteral("Data Source"));
  return QStringLiteral("The database file \"%1\" cannot be used.\n%2\n\nChoose another database in the import "
                        "window, or move the file aside: KVT then starts a new, empty one in its place.")
      .arg(QDir::toNativeSeparators(file), error);
}

void TDM::cnnAfterConnect() {
  // Saved first: a string that connected is remembered with its syntax even when the dialect's
  // statements then fail (a MySQL syntax chosen for a SQLite file, say).
  SaveSettings();
  // This runs after SaveSettings, so a failure here can no longer stop the string from being
  // stored.
  cnn.RunAfterConnectStatements();
}

void TDM::RebuildDomainsTable(QObject* context, std::function<void(const QString& error)> done) {
  // The connection is made and the statements are built on the caller's thread, so a missing
  // connection or an empty statement list throws at once instead of reaching done.
  EnsureConnected();
  const QStringList statements = DomainList.DomainsTableStatements(cnn.Syntax());
  if (statements.isEmpty()) throw TError("The domains table has no statements in this SQL syntax.");
  TQueryTask::Call(
      BorrowConnection(cnn),
      [statements](Connection& connection) {
        try {
          // The statements are run in order on the borrowed connection, after a DROP whose failure
          // is ignored.
          connection.Execute(QStringLiteral("DROP TABLE domains"));
        } catch (const std::exception&) {
          // no table yet
        }
        for (const QString& sql : statements) connection.Execute(sql);
        return TQueryResult();
      },
      context, [done = std::move(done)](const TQueryResult&, const QString& error) { done(error); });
}

// This blocking form waits in a local event loop that keeps the window responsive, then turns the
// error text into a TError.
void TDM::RebuildDomainsTable() {
  QEventLoop loop;
  std::optional<QString> failure;
  RebuildDomainsTable(&loop, [&](const QString& error) {
    failure = error;
    loop.quit();
  });
  // The loop is skipped when done has already run, because it would then wait for a quit that has
  // already happened.
  if (!failure) {
    const TWaitCursor wait;
    loop.exec();
  }
  if (failure && !failure->isEmpty()) throw TError(failure->toStdString());
}

QString TDM::ServerListStatement(TLogType logType) {
  // The log type indexes kServerColumns, so it must be below kLogTypeCount. Index 1, for example,
  // gives "SELECT DISTINCT pop_Server FROM pop3".
  if (logType >= kLogTypeCount) throw TError("ServerListStatement: invalid log type");
  const TServerColumn& pair = kServerColumns[logType];
  return QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(pair.column, pair.table);
}

QStringList TDM::ServerNamesOf(const TQueryResult& result) {
  QStringList list;
  for (const QVariantList& row : result.rows) {
    const QString name = row.value(0).toString();
    // Names that differ only in case are kept once, with the first spelling and in the order of
    // the rows.
    if (!list.contains(name, Qt::CaseInsensitive)) list.append(name);
  }
  return list;
}

void TDM::LoadSettings() {
  const auto settings = OpenUserSettings();
  startedWithoutStoredDSN_ = !settings->contains(kDSN);
  if (settings->contains(kSQLsyntax))
    syntax_ = static_cast<TSQLSyntax>(settings->value(kSQLsyntax).toInt());
  if (settings->contains(kDomainGetMethod)) DomainList.SetMethod(settings->value(kDomainGetMethod).toInt());
  if (settings->contains(kDomainGetURL)) DomainList.SetURL(settings->value(kDomainGetURL).toString());
  if (settings->contains(kDomainGetFile)) DomainList.SetFileName(settings->value(kDomainGetFile).toString());
  // The DSN is applied last because connecting calls SaveSettings, which writes the syntax and the
  // domain-list values. If it came earlier, their defaults would overwrite the stored values.
  if (settings->contains(kDSN)) SetConnectionString(settings->value(kDSN).toString());
}

void TDM::SaveSettings() {
  const auto settings = OpenUserSettings();
  // A cleared connection string is not written: the last one that worked stays stored.
  if (!dsn_.isEmpty()) settings->setValue(kDSN, dsn_);
  settings->setValue(kSQLsyntax, static_cast<int>(syntax_));
  settings->setValue(kDomainGetMethod, DomainList.Method());
  settings->setValue(kDomainGetURL, DomainList.URL());
  settings->setValue(kDomainGetFile, DomainList.FileName());
  settings->sync();
  ProtectUserSettingsFile(*settings);
}

void TDM::WriteSetting(const QString& name, const QString& text) {
  const auto settings = OpenUserSettings();
  settings->setValue(name, text);
  settings->sync();
  ProtectUserSettingsFile(*settings);
}

QString TDM::ReadSetting(const QString& name) { return OpenUserSettings()->value(name).toString(); }

void TDM::SaveDateRange(const QDate& from, const QDate& to) {
  auto settings = OpenUserSettings();
  settings->setValue(kDateFrom, DayNumberOf(from));
  settings->setValue(kDateTo, DayNumberOf(to));
  // The settings object is handed to settingsWriter_, which does the writing, instead of being
  // synced here.
  settingsWriter_->Write(std::move(settings));
}

void TDM::LoadDateRange(QDate& from, QDate& to) {
  const auto settings = OpenUserSettings();
  const auto load = [&settings](const QString& name, QDate& date) {
    bool ok = false;
    const int day = settings->value(name).toInt(&ok);
    // A missing or non-numeric value, or a day of 0 or less, leaves the caller's date as it was.
    if (ok && day > 0) date = DateOfDayNumber(day);
  };
  load(kDateFrom, from);
  load(kDateTo, to);
}

std::unique_ptr<QSettings> OpenUserSettings() {
  auto settings = std::make_unique<QSettings>(QString::fromLatin1(TDM::kSettingsOrganization),
                                              QString::fromLatin1(TDM::kSettingsApplication));
  // The file holds the connection string with its password: create it private before the first
  // write. Qt rewrites it through a temporary file that keeps these permissions.
  // An existing file (written first by another window's settings, say) is narrowed too.
  const QString fileName = settings->fileName();
  if (QFileInfo::exists(fileName)) {
    ProtectUserSettingsFile(*settings);
  } else {
    // The folder is made first, because QFile cannot create a file in a folder that does not
    // exist.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) file.close();
  }
  return settings;
}

void ProtectUserSettingsFile(const QSettings& settings) {
  if (QFileInfo::exists(settings.fileName()))
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int DayNumberOf(const QDate& date) { return static_cast<int>(kDayZero.daysTo(date)); }

QDate DateOfDayNumber(int dayNumber) { return kDayZero.addDays(dayNumber); }

QString DataSetText(QAbstractItemModel& model, int column) {
  while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
  // A negative column means all columns. Column 2 gives one field per line, and -1 gives columns 0
  // to columnCount() - 1.
  const int first = column >= 0 ? column : 0;
  const int last = column >= 0 ? column : model.columnCount() - 1;
  const auto line = [&](const auto& textOf) {
    QStringList fields;
    for (int c = first; c <= last; ++c) fields.append(textOf(c));
    return fields.join(u'\t');
  };
  QStringList lines;
  // The first line holds the header texts and each later line one row, with fields separated by
  // tabs and lines by '\n'.
  lines.append(line([&](int c) { return model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); }));
  for (int row = 0; row < model.rowCount(); ++row)
    lines.append(line([&](int c) { return model.data(model.index(row, c), Qt::DisplayRole).toString(); }));
  return lines.join(u'\n');
}

void CopyDataSetToClipboard(QAbstractItemModel& model, int column) {
  const QString text = DataSetText(model, column);
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard is cleared before the new text is set.
  clipboard->clear();
  clipboard->setText(text);
}

QStringList GetFileList(const QString& mask) {
  const qsizetype slash = mask.lastIndexOf(u'/');
  const QString folder = mask.left(slash + 1);  // "" when the mask names no folder
  const QString pattern = mask.mid(slash + 1);
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QStringList files;
  for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::NoSort))
    files.append(folder + name);
  return files;
}

// This asks for the keyboard state at the moment of the call, not the state recorded in the last
// event.
bool IsCtrlDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }

}  // namespace kvt
