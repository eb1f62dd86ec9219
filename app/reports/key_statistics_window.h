#pragma once

#include <QVector>

#include "app/reports/base_report_window.h"
#include "reports/key_statistics_query.h"

class QHBoxLayout;

namespace kvt {

class TReasonCodeList;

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

  // The totals of the last result by result column (Totals of the summed fields).
  QVector<double> Totals;
  QString TotalLabel = QStringLiteral("Total");

 protected:
  Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey key, QWidget* parent);
  void qAfterOpen() override;
  void qFailed(const QString& error) override;
  // The key column's width and the widths of the other five.
  void setColumnWidths(QVector<int> widths) { widths_ = std::move(widths); }

  QWidget* pnlTop;
  QHBoxLayout* topLayout() const { return top_; }
  QWidget* pnlRight;
  TReasonCodeList* lstOptions;
  TTotalDBGrid* grd;

 private:
  TKeyStatisticsQuery::TKey key_;
  QVector<int> widths_;
  QHBoxLayout* top_;
};

}  // namespace kvt
