#include "app/wizard/crontab_schedule.h"

#include <QProcess>
#include <QRegularExpression>

#include "core/kvt_error.h"

namespace kvt {

namespace {

// Cron turns an unescaped "%" of the command into a line break.
QString CronEscaped(QString text) { return text.replace(QLatin1Char('%'), QStringLiteral("\\%")); }

bool HasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

TCrontabSchedule::TCrontabSchedule(QString crontabProgram) : program_(std::move(crontabProgram)) {}

QString TCrontabSchedule::ShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString TCrontabSchedule::Tag(const QString& configFile) {
  return QStringLiteral("#KVT nightly import of ") + CronEscaped(ShellQuoted(configFile));
}

QString TCrontabSchedule::ScheduleLine(const QString& timeFields, const QString& importer, const QString& configFile) {
  static const QRegularExpression fields(
      QStringLiteral("^(@(reboot|yearly|annually|monthly|weekly|daily|midnight|hourly)|"
                     "([0-9A-Za-z*/,-]+\\s+){4}[0-9A-Za-z*/,-]+)$"));
  const QString time = timeFields.trimmed();
  if (!fields.match(time).hasMatch())
    throw TError(QStringLiteral("\"%1\" are not the time fields of a crontab line.").arg(timeFields).toStdString());
  if (HasLineBreak(importer) || HasLineBreak(configFile))
    throw TError("A path with a line break cannot be scheduled.");
  return time + QLatin1Char(' ') + CronEscaped(ShellQuoted(importer)) + QLatin1Char(' ') +
         CronEscaped(ShellQuoted(QStringLiteral("-c") + configFile)) + QLatin1Char(' ') + Tag(configFile);
}

QString TCrontabSchedule::MergedCrontab(const QString& current, const QString& line, const QString& configFile) {
  const QString tag = QLatin1Char(' ') + Tag(configFile);
  QStringList lines = current.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  lines.removeIf([&tag](const QString& existing) { return existing.endsWith(tag); });
  lines << line;
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TCrontabSchedule::run(const QStringList& arguments, const QByteArray& input, bool noCrontabIsEmpty) const {
  QProcess process;
  process.setProgram(program_);
  process.setArguments(arguments);
  process.start();
  if (!process.waitForStarted(-1))
    throw TError(QStringLiteral("Cannot start \"%1\": %2").arg(program_, process.errorString()).toStdString());
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(-1);
  const QByteArray output = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit)
    throw TError(QStringLiteral("Errors occurred during execution.(Exit code %1)").arg(process.exitCode()).toStdString());
  if (process.exitCode() != 0) {
    // "crontab -l" of a user without a crontab says so and ends with 1.
    if (noCrontabIsEmpty && process.readAllStandardError().contains("no crontab for")) return QString();
    throw TError(QStringLiteral("Errors occurred during execution.(Exit code %1)").arg(process.exitCode()).toStdString());
  }
  return QString::fromLocal8Bit(output);
}

QString TCrontabSchedule::ReadCrontab() const { return run({QStringLiteral("-l")}, {}, true); }

void TCrontabSchedule::Schedule(const QString& timeFields, const QString& importer, const QString& configFile) const {
  const QString line = ScheduleLine(timeFields, importer, configFile);
  const QString merged = MergedCrontab(ReadCrontab(), line, configFile);
  run({QStringLiteral("-")}, merged.toLocal8Bit(), false);
}

}  // namespace kvt
