/*
 * Joins the conditions with AND after WHERE; an empty list gives "".
 */
#include "reports/where_strings.h"

namespace kvt {

QString TWHEREStrings::WhereClause() const {
  if (isEmpty()) return {};
  return QStringLiteral("WHERE ") + join(QStringLiteral(" AND "));
}

}  // namespace kvt
