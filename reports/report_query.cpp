#include "reports/report_query.h"

#include "core/date_time.h"
#include "core/value_encoders.h"
#include "db/sql_dialect.h"

namespace kvt {

TReportQuery::TReportQuery(TSQLSyntax syntax, QString fieldPrefix, QString tableName)
    : syntax_(syntax), fieldPrefix_(std::move(fieldPrefix)), tableName_(std::move(tableName)) {
  base.from = base.to = QDate::currentDate();
}

QString TReportQuery::Quoted(const QString& text) const { return QuotedSQLString(text, syntax_); }

QString TReportQuery::DateText(const QDate& day) const {
  return QString::fromStdString(DateLiteral(EncodeDate(day.year(), day.month(), day.day()), syntax_));
}

void TReportQuery::AddConditions(TWHEREStrings& where) const {
  const QString& p = fieldPrefix_;
  if (base.fromChecked) where << QStringLiteral("(%1_Date>=%2)").arg(p, DateText(base.from));
  if (base.toChecked) where << QStringLiteral("(%1_Date<%2)").arg(p, DateText(base.to.addDays(1)));
  if (!base.ip.isEmpty()) {
    // "*" is a wildcard on every dialect (LIKE with "%").
    if (base.ip.contains(QLatin1Char('*'))) {
      QString pattern = base.ip;
      pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
      where << QStringLiteral("%1_FromIP LIKE %2").arg(p, Quoted(pattern));
    } else {
      where << QStringLiteral("%1_FromIP=%2").arg(p, Quoted(base.ip));
    }
  }
  if (!base.server.isEmpty()) where << QStringLiteral("%1_Server=%2").arg(p, Quoted(base.server));
  if (base.sessionType == TBaseFilter::TSessionType::Server)
    where << QStringLiteral("%1_ClientSession='N'").arg(p);
  else if (base.sessionType == TBaseFilter::TSessionType::Client)
    where << QStringLiteral("%1_ClientSession='Y'").arg(p);
}

QString TReportQuery::BuildWhere() const {
  TWHEREStrings where;
  AddConditions(where);
  return where.WhereClause();
}

QString TReportQuery::DateRangeStatement() const {
  // SQLite answers a lone Min() or Max() from the index's ends but walks the whole index for
  // both in one SELECT (a second on ten million rows, at every window's opening). The columns keep
  // the names the other engines give them.
  if (syntax_ == ssSQLite)
    return QStringLiteral("SELECT (SELECT Min(%1_Date) FROM %2) AS \"Min(%1_Date)\","
                          "(SELECT Max(%1_Date) FROM %2) AS \"Max(%1_Date)\"")
        .arg(fieldPrefix_, tableName_);
  return QStringLiteral("SELECT Min(%1_Date),Max(%1_Date) FROM %2").arg(fieldPrefix_, tableName_);
}

QString TReportQuery::IPListStatement() const {
  return QStringLiteral("SELECT DISTINCT %1_FromIP FROM %2 ORDER BY %1_FromIP").arg(fieldPrefix_, tableName_);
}

QString CodeCondition(const QString& column, const QStringList& checkedCodes, TSQLSyntax syntax) {
  if (checkedCodes.isEmpty()) return {};
  QStringList quoted;
  for (const QString& code : checkedCodes) quoted << QuotedSQLString(code, syntax);
  return column + QStringLiteral(" IN(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString NextSortText(const QString& currentSort, const QString& field) {
  return currentSort != field ? field : field + QStringLiteral(" DESC");
}

QString SortedStatement(const QString& statement, const QString& sort) {
  if (sort.isEmpty()) return statement;
  QString text = statement;
  // A statement with its own order (the statistics rank by count) is sorted by the title instead.
  const qsizetype own = text.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
  if (own >= 0 && !text.mid(own).contains(QStringLiteral(" FROM "), Qt::CaseInsensitive)) text.truncate(own);
  if (!text.endsWith(QLatin1Char(' '))) text += QLatin1Char(' ');
  return text + QStringLiteral("ORDER BY ") + sort;
}

}  // namespace kvt
