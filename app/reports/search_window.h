#pragma once

#include "app/reports/base_report_window.h"
#include "app/reports/report_columns.h"
#include "reports/smtp_search_query.h"

namespace kvt {

class TTotalDBGrid;

// What the SMTP and the POP3 search share: a run sets the row statement and an aggregate with the
// same WHERE; once the first rows are shown, the aggregate gives the found rows and the mail size
// total of the totals row and the status bar, so the first rows never wait for the count.
// User-interface thread only.
class TSearchWindow : public Tfrm_Base {
  Q_OBJECT

 public:
  using Tfrm_Base::Tfrm_Base;

  // The current row changed: the concrete search shows its decoded log.
  virtual void qAfterScroll() {}

  long long FoundRows = 0;
  TSearchTotals Totals;
  bool totalsKnown = false;

 protected:
  // Forgets the totals of the last run and starts statement.
  void startSearch(const QString& statement, const QString& aggregate);
  // The search's columns, titles and value texts; the tab of the window shows its caption
  // followed by tabName ("SMTP", "POP3"), so two open searches can be told apart.
  void presentColumns(TReport report, const QString& tabName);
  bool event(QEvent* event) override;
  // The first chunk of a result: the search's columns, the totals (not after a resort, whose
  // totals are those of the run), the first row current.
  void showSearchResult(TTotalDBGrid& grid);
  // The totals row's mail size: 0 until the aggregate has answered.
  QString MailSizeTotalText() const;
  bool cancelOtherStatements() override;

 private:
  // The aggregate runs as a result of its own, so Cancel, a new run and closing stop it; Cancel
  // stays enabled until it has answered.
  void runTotals(TTotalDBGrid& grid);
  void showTotals();

  void updateTabTitle();

  TReportPresentation presentation_;
  QString tabName_;
  TChunkedResultModel* totals_ = nullptr;
  TTotalDBGrid* totalsGrid_ = nullptr;
  QString aggregate_;       // of the last run, with the run's filters
};

}  // namespace kvt
