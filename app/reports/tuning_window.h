#pragma once

#include "app/reports/base_report_window.h"
#include "reports/tuning_advice.h"

class QTreeWidget;

namespace kvt {

class TSummaryRouter;

// "frm_Tuning": configuration advice from the daily counts of the SMTP result codes, listed as
// warning and solution. Opened by the hidden "Tuning" menu command. User-interface thread only.
class Tfrm_Tuning : public Tfrm_Base {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_Tuning";
  static void RegisterWindow();

  explicit Tfrm_Tuning(QWidget* parent = nullptr);
  void RunQuery() override;

  TWarningList WarningList;
  QTreeWidget* lstv;

 protected:
  void qAfterOpen() override;
  void qFailed(const QString& error) override;
  bool cancelOtherStatements() override;

 private:
  TSummaryRouter* summaries_;
};

}  // namespace kvt
