#pragma once

#include <QString>
#include <array>
#include <functional>

#include "app/import/day_list.h"
#include "db/import_ledger.h"

class QObject;

namespace kvt {

class Connection;

// The days of year already in each log table for the server (any server when serverName is
// empty), read by four asynchronous queries, so the caller's event loop keeps running while
// the database counts. done runs on context's thread with the lists and "" or the message of
// the first failing query; the lists then hold what was read before it. Nothing runs when
// context is gone by then. Any thread.
void LoadImportedDays(Connection& connection, int year, const QString& serverName, QObject* context,
                      std::function<void(const TLogDayLists& imported, const QString& error)> done);

// The days of year with an import of the server that did not finish, from the import ledger;
// asynchronously like LoadImportedDays.
void LoadUnfinishedImportDays(Connection& connection, int year, const QString& serverName, QObject* context,
                              std::function<void(const TDayList& days, const QString& error)> done);

// The ledger's imports of one day for the server, oldest first; asynchronously likewise.
void LoadDayImports(Connection& connection, TDay day, const QString& serverName, QObject* context,
                    std::function<void(const std::vector<TImportRecord>& imports, const QString& error)> done);

// The days an import's rows cover: "2007-01-31", or "2007-01-31 - 2007-02-01" for a log that
// spans days; "" for a record without a day.
QString ImportDaysText(const TImportRecord& import);

// "SELECT Count(*) FROM <table>" for smtp, pop3, antispam and antivirus, asynchronously like
// LoadImportedDays; a table whose count fails counts 0.
void CountLogRows(Connection& connection, QObject* context,
                  std::function<void(const std::array<long long, kLogTypeCount>& counts)> done);

}  // namespace kvt
