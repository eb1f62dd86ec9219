#pragma once

#include <QDate>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/shell/code_texts.h"
#include "app/shell/domain_list.h"
#include "app/shell/where_strings.h"
#include "app/shell/whois_services.h"
#include "core/log_types.h"
#include "db/connection.h"

class QAbstractItemModel;

namespace kvt {

class TSettingsWriter;

// The desktop application's data module: the one database connection every window shares, the
// user's settings, the local domains and the WhoIs services. One instance, created at start-up
// before the main window and destroyed last; windows reach it through DM(). GUI thread only.
//
// The code texts (ResultCodes, ResultCodeText, ...) live in code_texts.h and the WHERE builder in
// where_strings.h; both come with this header.
class TDM : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSettingsOrganization = "Tavelin";
  static constexpr const char* kSettingsApplication = "OrlixLogAnalyzer";

  explicit TDM(QObject* parent = nullptr);
  ~TDM() override;
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // The instance; only valid while one exists.
  static TDM& DM();
  static bool Exists();

  // Start-up: load the settings (which connects), read "kvt.cfg" and the localized messages.
  // Every step runs even when an earlier one fails; then the first failure is thrown (a failed
  // connect as the provider's message) for the caller to show. The application then runs
  // without a connection.
  void DataModuleCreate();

  // The shared connection. Windows that need it open use EnsureConnected first.
  Connection cnn;
  TDomainList DomainList;
  TWhoIsServices WhoIs;

  // The current connection string; empty means "not configured".
  const QString& DSN() const { return dsn_; }
  // True when no connection string was stored at start-up (a first run): the main window then
  // opens the import window so the user can set up the logs.
  bool StartedWithoutStoredDSN() const { return startedWithoutStoredDSN_; }
  // "Provider=SQLite;Data Source=<data folder>kvt.db", used when nothing is stored yet.
  static QString DefaultConnectionString();
  // The dialect chosen in the settings ("SQLsyntax"), which the next connect opens in. Statements
  // take theirs from cnn.Syntax(), the dialect the open connection was opened in.
  TSQLSyntax SQLSyntax() const { return syntax_; }
  void SetSQLSyntax(TSQLSyntax syntax) { syntax_ = syntax; }

  // Stores text as DSN, closes the connection and, for a non-empty text, opens it in
  // SQLSyntax() (then cnnAfterConnect). Throws the provider's message.
  void SetConnectionString(const QString& text);
  // Closes the shared connection (DSN stays) and tells the windows.
  void CloseConnection();
  // Opens a closed connection with DSN. Throws TError when DSN is empty, or the open error.
  void EnsureConnected();
  // The local domains into the domains table (the list is loaded first, a closed connection is
  // opened first), as one request on cnn's worker; the call returns at once and done runs on
  // context's thread with "" or the failure's message once the table is complete.
  void RebuildDomainsTable(QObject* context, std::function<void(const QString& error)> done);
  // The same for a caller whose next statement may run on a connection of its own: returns once
  // the table is complete, running the events meanwhile (a local event loop); throws the failure.
  void RebuildDomainsTable();

  // Server names in the log type's server column, for a window that reads them in the
  // background: the statement, then the names of its result, each name once whatever its letter
  // case (the first spelling returned wins), in the order the database returns them.
  static QString ServerListStatement(TLogType logType);
  static QStringList ServerNamesOf(const TQueryResult& result);

  // Settings under QSettings(kSettingsOrganization, kSettingsApplication). The file holds the
  // connection string and is kept readable by its owner only.
  void LoadSettings();
  void SaveSettings();
  void WriteSetting(const QString& name, const QString& text);
  QString ReadSetting(const QString& name);
  // Returns at once: the file is written in the background (see TSettingsWriter); a load sees
  // the range at once.
  void SaveDateRange(const QDate& from, const QDate& to);
  // Sets each output only when a value is stored and is a day after 30 December 1899.
  void LoadDateRange(QDate& from, QDate& to);

  // Look-ups of the WhoIs services (see TWhoIsServices).
  void OpenIPWhoIsPage(int index, const QString& address) { WhoIs.OpenIPWhoIsPage(index, address); }
  QString QueryWhoIs(int index, const QString& query) { return WhoIs.QueryWhoIs(index, query); }
  void OpenDomainWhoIsPage(const QString& domain) { WhoIs.OpenDomainWhoIsPage(domain); }
  void OpenHostPage(const QString& host) { WhoIs.OpenHostPage(host); }
  void OpenDomainSite(const QString& domain) { WhoIs.OpenDomainSite(domain); }
  void TelnetSMTP(const QString& host) { WhoIs.TelnetSMTP(host); }

 signals:
  // After every successful connect and every close through the data module.
  void connectionChanged(bool open);

 private:
  // After every successful connect: SaveSettings, then the dialect's statements (a failing one
  // closes the connection and is thrown).
  void cnnAfterConnect();
  void openStored();

  QString dsn_;
  TSQLSyntax syntax_ = ssSQLite;
  bool startedWithoutStoredDSN_ = false;
  std::unique_ptr<TSettingsWriter> settingsWriter_;
};

// The data module, as windows call it.
inline TDM& DM() { return TDM::DM(); }

// The error of opening the stored connection as the user sees it: for a database file, the file
// named and what to do about it; other errors as they are.
QString DatabaseOpenErrorText(const QString& connectionString, const QString& error);

// The user's settings store (QSettings with the data module's key).
std::unique_ptr<QSettings> OpenUserSettings();
// Makes the settings file readable by its owner only (it holds the connection string).
void ProtectUserSettingsFile(const QSettings& settings);

// Whole day numbers as the settings store them: days since 30 December 1899.
int DayNumberOf(const QDate& date);
QDate DateOfDayNumber(int dayNumber);

// Tab-separated text of a model: the header labels, then every row's display texts; with a
// column given, only that column. Lines are joined with "\n". Rows a model fetches lazily
// (QSqlQueryModel) are fetched first, so the text holds every row.
QString DataSetText(QAbstractItemModel& model, int column = -1);
// DataSetText on the clipboard (the clipboard is cleared first).
void CopyDataSetToClipboard(QAbstractItemModel& model, int column = -1);

// Full paths of the files (not folders) matching a wildcard mask such as "/logs/*.l*", in the
// order the file system gives them; letter case is ignored in the pattern.
QStringList GetFileList(const QString& mask);
// True while a Ctrl key is held.
bool IsCtrlDown();

}  // namespace kvt
