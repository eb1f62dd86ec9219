#pragma once

#include <QStringList>

#include "app/reports/base_report_window.h"
#include "reports/duration_query.h"
#include "reports/report_presentation.h"

namespace kvt {

class TSummaryRouter;

// "Duration": per result code the number of SMTP sessions, their shortest, longest, average
// and total duration and their size, with a totals row. User-interface thread only.
class Tfrm_Duration : public Tfrm_Base {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_Duration";
  static constexpr int kHelpContext = 1200;
  static void RegisterWindow();

  explicit Tfrm_Duration(QWidget* parent = nullptr);
  void RunQuery() override;
  int CopyColumnField() override;
  TDurationQuery Query();

  QStringList Totals;  // the totals row by result column ("" where none)

 protected:
  void qAfterOpen() override;

 private:
  bool cancelOtherStatements() override;

  TTotalDBGrid* grd;
  TReportPresentation presentation_;
  TSummaryRouter* summaries_;
};

}  // namespace kvt
