#pragma once

#include "app/reports/key_statistics_window.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kvt {

// "Domain statistics": the smtp table's server sessions ranked by recipient or sender domain;
// "Only local domains" joins the domains table (rebuilt from the local domain list first);
// local domains are bold. User-interface thread only.
class Tfrm_DomainStatistics : public Tfrm_KeyStatistics {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_DomainStatistics";
  static constexpr int kHelpContext = 1400;
  static void RegisterWindow();

  explicit Tfrm_DomainStatistics(QWidget* parent = nullptr);
  TKeyStatisticsQuery Query() override;
  void RunQuery() override;
  void popGoToDomainClick();
  void popSearchOwnerClick();

  QLabel* lbMessageDirection;
  QComboBox* cmbDirection;
  QCheckBox* chkOnlyLocalDomains;
};

}  // namespace kvt
