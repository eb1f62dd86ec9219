#pragma once

#include <QStringList>

#include "reports/report_query.h"

namespace kvt {

// The domain, user and IP statistics: the smtp table ranked by one key (recipient or sender
// domain, account within one domain, sender IP) with count, size (kB), duration (s), failed and
// succeeded sessions, most sessions first. Plain data: any thread.
class TKeyStatisticsQuery : public TReportQuery {
 public:
  enum class TKey { Domain, User, IP };
  enum class TDirection { Received, Sent };

  TKeyStatisticsQuery(TSQLSyntax syntax, TKey key);

  TKey key() const { return key_; }
  // lg_ToDomain/lg_FromDomain, lg_ToAccount/lg_FromAccount or lg_FromIP.
  QString KeyExpression() const;
  // The key's result column: Dominio, Utente or IP.
  QString KeyColumn() const;
  // The columns in their order (what is shown and summed: ReportPresentation).
  QStringList Columns() const;

  void AddConditions(TWHEREStrings& where) const override;
  QString Statement() const;

  // The domains of the user window's list when no local domain list exists.
  static QString SentDomainsStatement();
  static QString ReceivedDomainsStatement();

  TDirection direction = TDirection::Received;
  QStringList codes;        // checked result codes in list order; none: all pass
  bool onlyLocal = false;   // domain statistics: keys found in the domains table only
  QString domain;           // user statistics: the domain of the accounts (compared as it is)

 private:
  TKey key_;
};

}  // namespace kvt
