#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "reports/report_query.h"

class QLabel;
class QStatusBar;
class QToolButton;
class QWidget;

namespace kvt {

// A statistics window's choice between the summary tables and the log rows: the freshness check
// read in the background (three short statements), then the chosen statement handed to start on
// the window's thread, and the note about unused summaries in its own field of the status bar
// (it stays while the grid's row position changes the status text). User-interface thread only.
class TSummaryRouter : public QObject {
  Q_OBJECT

 public:
  // runButton is enabled again when the chosen statement fails to start; cancelButton is
  // enabled while the check runs (the window's Cancel calls Cancel).
  TSummaryRouter(QWidget* window, QStatusBar* statusBar, QToolButton* runButton, QToolButton* cancelButton);

  // raw: the report's statement over the log rows; summary: the same over the summaries, ""
  // when a filter needs the rows (then raw starts at once, without a check).
  void Run(const TReportQuery& query, const QString& raw, const QString& summary,
           std::function<void(const QString& statement)> start);
  // Drops a check under way (its statement never starts); true when one was under way.
  bool Cancel();
  bool Checking() const { return checking_; }
  QString Note() const;

 private:
  void finish(int run, const QString& statement, const QString& note);

  QWidget* window_;
  QToolButton* runButton_;
  QToolButton* cancelButton_;
  QLabel* note_;
  std::function<void(const QString& statement)> start_;
  int run_ = 0;
  bool checking_ = false;
};

}  // namespace kvt
