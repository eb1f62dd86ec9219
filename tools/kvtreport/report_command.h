#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "db/connection.h"
#include "reports/language_document.h"
#include "tools/kvtreport/report_table.h"

namespace kvt {

// One run of kvtreport: the command line read, the connection chosen, the report's statements
// (the same query classes the windows use) run and the result formatted. Main thread only.
class TReportCommand {
 public:
  // Reads the arguments (argv[0] first). Throws TError with the message for a bad option.
  void Parse(const QStringList& arguments);
  // Opens the database (--dsn/--syntax, else the settings KVT uses, else its default SQLite
  // file; a missing SQLite file is an error, never created), runs the report and returns its
  // text in the chosen format. Throws TError/TDbError.
  QString Run();

  // Set by Parse for --help (then nothing else is read).
  QString helpText;
  // The connection string and dialect chosen by Parse.
  QString connectionString;
  TSQLSyntax syntax = ssSQLite;
  // Set by Run: why a statistics report was answered from the log rows although summaries could
  // have answered ("" otherwise); for stderr, beside the report.
  QString notice;

 private:
  TReportTable runReport(Connection& db);

  QString report_;
  QStringList positional_;
  QString format_ = QStringLiteral("table");
  std::function<QString(const QString&)> value_;
  std::function<bool(const QString&)> isSet_;
  TLanguageDocument language_;
};

}  // namespace kvt
