#pragma once

#include "app/reports/key_statistics_window.h"

class QComboBox;
class QLabel;

namespace kvt {

// "User statistics": the accounts of one domain ranked, received (recipient accounts) or sent
// (sender accounts); the domain lists are the local domains, else the domains found in the
// table, read once when the window is created: on the connection's thread, since over millions of
// rows that takes seconds, so the window opens at once and its list fills when they arrive.
// User-interface thread only.
class Tfrm_UserStatistics : public Tfrm_KeyStatistics {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_UserStatistics";
  static constexpr int kHelpContext = 1500;
  static void RegisterWindow();

  explicit Tfrm_UserStatistics(QWidget* parent = nullptr);
  TKeyStatisticsQuery Query() override;
  // The domain list of the direction; the shown domain stays when the new list has it.
  void cmbDirectionChange();
  // True while the domains found in the table are still being read.
  bool domainsLoading() const { return domainQueries_ > 0; }

  QStringList ReceivedDomains;
  QStringList SentDomains;
  QLabel* lbMessageDirection;
  QComboBox* cmbDirection;
  QLabel* lbDomain;
  QComboBox* cmbDomain;

 private:
  void loadDomains(const QString& statement, QStringList Tfrm_UserStatistics::*list, int direction);
  int domainQueries_ = 0;
};

}  // namespace kvt
