// kvtreport: runs a report of KVT without a window and prints it (table, csv or json).
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "db/command_line_secrets.h"
#include "tools/kvtreport/report_command.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kvtreport"));
  try {
    // Copied, then a --dsn password is taken out of what ps shows.
    const QStringList arguments = QCoreApplication::arguments();
    kvt::HideConnectionPasswords(argc, argv);
    kvt::TReportCommand command;
    command.Parse(arguments);
    const QByteArray text = (command.helpText.isEmpty() ? command.Run() : command.helpText).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    if (!command.notice.isEmpty()) std::fprintf(stderr, "%s\n", command.notice.toUtf8().constData());
    return 0;
  } catch (const std::exception& e) {
    // Not into the report the user is redirecting to a file.
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
}
