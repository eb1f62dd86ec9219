#include "app/import/imported_days.h"

#include <QDate>
#include <QVariant>

#include "app/shell/data_module.h"
#include "core/value_encoders.h"
#include "db/connection.h"

namespace kvt {

namespace {

struct TDateColumn {
  const char* table;
  const char* date;
  const char* server;
};
constexpr TDateColumn kDateColumns[kLogTypeCount] = {{"smtp", "lg_Date", "lg_Server"},
                                                     {"pop3", "pop_Date", "pop_Server"},
                                                     {"antispam", "as_Date", "as_Server"},
                                                     {"antivirus", "av_Date", "av_Server"}};

}  // namespace

QString LoadImportedDays(Connection& connection, int year, const QString& serverName,
                         TLogDayLists& imported) {
  for (TDayList& list : imported) list.Clear();
  const TSQLSyntax syntax = connection.Syntax();
  const QString first = QString::fromStdString(DateLiteral(EncodeDate(year, 1, 1), syntax));
  const QString last = QString::fromStdString(DateLiteral(EncodeDate(year, 12, 31), syntax));
  try {
    for (int logType = 0; logType < kLogTypeCount; ++logType) {
      const TDateColumn& c = kDateColumns[logType];
      const QString date = QLatin1String(c.date);
      QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1>=%3 AND %1<=%4")
                        .arg(date, QLatin1String(c.table), first, last);
      QVariantList params;
      // Several servers may share the database; the calendar shows the one selected.
      if (!serverName.isEmpty()) {
        sql += QStringLiteral(" AND %1=?").arg(QLatin1String(c.server));
        params << serverName;
      }
      for (const QVariantList& row : connection.Query(sql, params).rows) {
        const QDate day = row.value(0).toDate();
        if (day.isValid()) imported[logType].Add(DayNumberOf(day));
      }
    }
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

std::array<long long, kLogTypeCount> CountLogRows(Connection& connection) {
  std::array<long long, kLogTypeCount> counts{};
  for (int logType = 0; logType < kLogTypeCount; ++logType) {
    try {
      const TQueryResult result = connection.Query(QStringLiteral("SELECT Count(*) FROM ") +
                                                   QLatin1String(kDateColumns[logType].table));
      if (!result.rows.empty()) counts[logType] = result.rows.front().value(0).toLongLong();
    } catch (const std::exception&) {
      counts[logType] = 0;
    }
  }
  return counts;
}

}  // namespace kvt
