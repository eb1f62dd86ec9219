#include "app/wizard/crontab_schedule.h"

#include <QProcess>
#include <QRegularExpression>

#include "core/kvt_error.h"

namespace kvt {

namespace {

bool HasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Before "%" was written between quoted pieces, a "%" was only escaped.
QString EarlierTag(const QString& configFile) {
  return QStringLiteral("#KVT nightly import of ") +
         TCrontabSchedule::ShellQuoted(configFile).replace(QLatin1Char('%'), QStringLiteral("\\%"));
}

}  // namespace

TCrontabSchedule::TCrontabSchedule(QString crontabProgram) : program_(std::move(crontabProgram)) {}

QString TCrontabSchedule::ShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString TCrontabSchedule::CronShellWord(const QString& text) {
  // Cron turns every "%" of a command into a line break unless a backslash stands before it, and
  // a backslash takes the character right after it, whatever it is: in "\\%" the first backslash
  // takes the second and the "%" ends the command. So each piece between the "%"s is quoted on its
  // own and the "%" written "\%" after its closing quote, where no backslash of the text reaches
  // it; the shell joins the pieces into one word.
  QStringList pieces = text.split(QLatin1Char('%'));
  for (QString& piece : pieces) piece = ShellQuoted(piece);
  return pieces.join(QStringLiteral("\\%"));
}

QString TCrontabSchedule::Tag(const QString& configFile) {
  return QStringLiteral("#KVT nightly import of ") + CronShellWord(configFile);
}

QString TCrontabSchedule::ScheduleLine(const QString& timeFields, const QString& importer, const QString& configFile) {
  // Blanks between fields, never a line break: the entry is one line.
  static const QRegularExpression fields(
      QStringLiteral("^(@(reboot|yearly|annually|monthly|weekly|daily|midnight|hourly)|"
                     "([0-9A-Za-z*/,-]+[ \\t]+){4}[0-9A-Za-z*/,-]+)$"));
  if (HasLineBreak(timeFields))
    throw TError(QStringLiteral("The time fields \"%1\" of the schedule hold a line break; a crontab entry is one line.")
                     .arg(timeFields.simplified())
                     .toStdString());
  const QString time = timeFields.trimmed();
  if (!fields.match(time).hasMatch())
    throw TError(QStringLiteral("\"%1\" are not the time fields of a crontab line.").arg(timeFields).toStdString());
  if (HasLineBreak(importer) || HasLineBreak(configFile))
    throw TError("A path with a line break cannot be scheduled.");
  return time + QLatin1Char(' ') + CronShellWord(importer) + QLatin1Char(' ') +
         CronShellWord(QStringLiteral("-c") + configFile) + QLatin1Char(' ') + Tag(configFile);
}

QString TCrontabSchedule::MergedCrontab(const QString& current, const QString& line, const QString& configFile) {
  const QString tag = QLatin1Char(' ') + Tag(configFile);
  const QString earlierTag = QLatin1Char(' ') + EarlierTag(configFile);
  QStringList lines = current.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  lines.removeIf([&](const QString& existing) { return existing.endsWith(tag) || existing.endsWith(earlierTag); });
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
