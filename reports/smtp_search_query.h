#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "db/connection.h"
#include "reports/report_query.h"

namespace kvt {

// Count and sum of a search, from the aggregate statement with the search's WHERE.
// The sum is of whole bytes, so it is exact in every engine whatever its division does.
struct TSearchTotals {
  long long FoundRows = 0;
  long long MailBytes = 0;
  double MailSize = 0;  // kB
  // The kB total as the totals row shows it ("##,##0.00", exact).
  QString MailSizeText() const;
};
// Reads the one row of an aggregate statement (FoundRows, MailBytes; a NULL sum is 0).
TSearchTotals ReadSearchTotals(const TQueryResult& result);
// The aggregate's SELECT list of a size column: the count and the sum of its bytes.
QString SearchAggregateColumns(const QString& sizeColumn, TSQLSyntax syntax);

// The condition of an account group on a domain and an account column: each item is
// "account@domain", a bare domain or "account@"; "" for a group without items.
QString GroupCondition(const QStringList& items, const QString& domainColumn, const QString& accountColumn,
                       TSQLSyntax syntax);

// The SMTP search: single sessions of the smtp table filtered by sender, recipient, groups,
// blank sender, message ID prefix and result codes.
class TSMTPSearchQuery : public TReportQuery {
 public:
  explicit TSMTPSearchQuery(TSQLSyntax syntax);

  void AddConditions(TWHEREStrings& where) const override;

  // The SELECT of the dialect, ending with a space.
  QString SelectText() const;
  // SELECT followed directly by the WHERE clause.
  QString Statement() const;
  // "SELECT COUNT(*) AS FoundRows,SUM(<size in kB>) AS MailSize FROM smtp " + WHERE.
  QString AggregateStatement() const;
  // The distinct values of one column (lg_FromAccount, lg_FromDomain, lg_ToAccount, lg_ToDomain).
  static QString PickListStatement(const QString& column);

  bool nullFrom = false;                  // "<>": blank MAIL FROM, other sender filters ignored
  std::optional<QStringList> fromGroup;   // items of the chosen sender group
  QString fromAccount, fromDomain;        // trimmed when used
  std::optional<QStringList> toGroup;
  QString toAccount, toDomain;
  QString messageID;                      // prefix
  QStringList codes;                      // checked result codes in list order
};

}  // namespace kvt
