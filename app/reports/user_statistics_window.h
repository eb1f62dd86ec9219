#pragma once

#include "app/reports/key_statistics_window.h"

class QComboBox;
class QLabel;

namespace kvt {

class TChunkedResultModel;

// "User statistics": the accounts of one domain ranked, received (recipient accounts) or sent
// (sender accounts); the domain lists are the local domains, else the domains found in the
// table, read once when the window is created: from the domain summaries when they hold every
// day, else from the log rows, which over millions of rows takes seconds on SQLite and minutes on
// MySQL. So they are read like a report's result (after the summaries' check): the window opens at once,
// its list fills when they arrive, and closing the window stops them, leaving the shared
// connection free for the next window.
// User-interface thread only.
class Tfrm_UserStatistics : public Tfrm_KeyStatistics {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_UserStatistics";
  static constexpr int kHelpContext = 1500;
  static void RegisterWindow();

  explicit Tfrm_UserStatistics(QWidget* parent = nullptr);
  ~Tfrm_UserStatistics() override;
  TKeyStatisticsQuery Query() override;
  // The domain list of the direction; the shown domain stays when the new list has it.
  void cmbDirectionChange();
  // True while the domains found in the table are still being read.
  bool domainsLoading() const;

  QStringList ReceivedDomains;
  QStringList SentDomains;
  QLabel* lbMessageDirection;
  QComboBox* cmbDirection;
  QLabel* lbDomain;
  QComboBox* cmbDomain;

 private:
  TChunkedResultModel* loadDomains(const QString& statement, QStringList Tfrm_UserStatistics::*list, int direction);
  TChunkedResultModel* receivedDomains_ = nullptr;
  TChunkedResultModel* sentDomains_ = nullptr;
  bool readsDomains_ = false;  // no local domains: the lists come from the table
};

}  // namespace kvt
