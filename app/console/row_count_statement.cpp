/*
 * Wraps one SELECT in a COUNT(*) subquery so its rows can be counted, e.g. "select * from t;;"
 * becomes "SELECT COUNT(*) FROM (select * from t) kvt_rows".
 */
#include "app/console/row_count_statement.h"

#include <QRegularExpression>

namespace kvt {

QString RowCountStatement(const QString& sql) {
  QString select = sql.trimmed();
  // A closing ";" would end the statement inside the brackets.
  while (select.endsWith(QLatin1Char(';'))) {
    select.chop(1);
    select = select.trimmed();
  }
  static const QRegularExpression selectStart(QStringLiteral("^SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
  // The text must start with SELECT plus whitespace and hold no inner ";".
  if (!selectStart.match(select).hasMatch() || select.contains(QLatin1Char(';'))) return {};
  return QStringLiteral("SELECT COUNT(*) FROM (") + select + QStringLiteral(") kvt_rows");
}

}  // namespace kvt
