#pragma once

#include <QString>
#include <QStringList>

namespace kvt {

// The filter conditions of a report, in the order the window adds them.
class TWHEREStrings : public QStringList {
 public:
  using QStringList::QStringList;
  // "" for no condition, else "WHERE c1 AND c2 ...".
  QString WhereClause() const;
};

}  // namespace kvt
