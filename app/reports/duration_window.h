#pragma once

#include <QVector>

#include "app/reports/base_report_window.h"
#include "reports/duration_query.h"

namespace kvt {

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

  QVector<double> Totals;  // by result column

 protected:
  void qAfterOpen() override;

 private:
  TTotalDBGrid* grd;
};

}  // namespace kvt
