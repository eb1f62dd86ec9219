#pragma once

#include "app/reports/key_statistics_window.h"

namespace kvt {

// "IP statistics": the smtp table ranked by sender IP (server sessions unless the session type
// is changed), with the browser, telnet and WhoIs commands on the current IP.
// User-interface thread only.
class Tfrm_IPStatistics : public Tfrm_KeyStatistics {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "Tfrm_IPStatistics";
  static constexpr int kHelpContext = 1700;
  static void RegisterWindow();

  explicit Tfrm_IPStatistics(QWidget* parent = nullptr);
};

}  // namespace kvt
