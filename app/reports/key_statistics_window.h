#pragma once

#include <QStringList>

#include "app/reports/base_report_window.h"
#include "reports/key_statistics_query.h"
#include "reports/report_presentation.h"

class QHBoxLayout;

namespace kvt {

class TReasonCodeList;
class TSummaryRouter;

// What the domain, user and IP statistics share: the smtp table ranked by one key with count,
// size, duration, failed and succeeded sessions, the reason-code list at the right, the busy
// window while the statement runs and a totals row. The concrete windows add their filters in
// pnlTop and their pop-up commands. User-interface thread only.
class Tfrm_KeyStatistics : public Tfrm_Base {
  Q_OBJECT

 public:
  void RunQuery() override;
  void AddConditions(TWHEREStrings& where) override;
  int CopyColumnField() override;
  virtual TKeyStatisticsQuery Query();

  // The totals row of the last result by result column ("" where none).
  QStringList Totals;

 protected:
  Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey key, QWidget* parent);
  void qAfterOpen() override;
  void qFailed(const QString& error) override;
  bool cancelOtherStatements() override;

  QWidget* pnlTop;
  QHBoxLayout* topLayout() const { return top_; }
  QWidget* pnlRight;
  TReasonCodeList* lstOptions;
  TTotalDBGrid* grd;

 private:
  TKeyStatisticsQuery::TKey key_;
  TReportPresentation presentation_;
  QHBoxLayout* top_;
  TSummaryRouter* summaries_;
};

}  // namespace kvt
