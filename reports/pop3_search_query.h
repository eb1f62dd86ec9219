#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "reports/report_query.h"

namespace kvt {

// "(pop_Account='<item 1>' OR ...)" of an account group, each item whole; "" without items.
QString AccountGroupCondition(const QStringList& items, TSQLSyntax syntax);

// The POP3 search: single sessions of the pop3 table filtered by account or account group and
// by result code.
class TPOP3SearchQuery : public TReportQuery {
 public:
  explicit TPOP3SearchQuery(TSQLSyntax syntax);

  void AddConditions(TWHEREStrings& where) const override;

  // The SELECT, ending with a space. Throws TError "Not implemented." for a dialect without
  // statements.
  QString SelectText() const;
  QString Statement() const;
  // "SELECT COUNT(*) AS FoundRows,SUM(<size in kB>) AS MailSize FROM pop3 " + WHERE.
  QString AggregateStatement() const;
  static QString AccountListStatement();

  std::optional<QStringList> accountGroup;
  QString account;      // trimmed when used
  QStringList codes;    // checked codes of "OK", "PASS" in list order
};

}  // namespace kvt
