#pragma once

#include <QString>
#include <QStringList>

namespace kvt {

// The nightly importer run in the user's crontab, standing in for the AT scheduler: one line per
// configuration, tagged with the configuration's path so that scheduling it again replaces the
// line. The crontab program is started with an argument list ("crontab -l", "crontab -"), never
// through a shell. Blocks until crontab ends; user-interface thread (or any one thread).
class TCrontabSchedule {
 public:
  // Cron's time fields of the default schedule: 01:00 every night.
  static constexpr const char* kDefaultTimeFields = "0 1 * * *";

  // crontabProgram: the program to run (a path, or a name looked up in PATH).
  explicit TCrontabSchedule(QString crontabProgram = QStringLiteral("crontab"));

  // text in single quotes for the shell ('\'' for a quote inside).
  static QString ShellQuoted(const QString& text);
  // text as one shell word that cron passes on unchanged: quoted for the shell, each "%" written
  // "\%" outside the quotes.
  static QString CronShellWord(const QString& text);
  // The tag that ends the line of a configuration.
  static QString Tag(const QString& configFile);
  // "<time fields> '<importer>' '-c<config>' #<tag>" (see CronShellWord), so cron runs exactly the
  // importer with "-c<config>". Throws TError for time fields that hold a line break or are not
  // five cron fields or an "@" word, and for paths with line breaks.
  static QString ScheduleLine(const QString& timeFields, const QString& importer, const QString& configFile);
  // The crontab text with every line of the configuration replaced by line (added at the end).
  static QString MergedCrontab(const QString& current, const QString& line, const QString& configFile);

  // Reads the user's crontab, puts the line in and installs the result. Throws TError
  // "Errors occurred during execution.(Exit code <n>)" when crontab fails, or the system's
  // message when it cannot be started.
  void Schedule(const QString& timeFields, const QString& importer, const QString& configFile) const;

  // The user's crontab text ("" when there is none).
  QString ReadCrontab() const;

 private:
  // Runs crontab with arguments and input; returns its standard output.
  QString run(const QStringList& arguments, const QByteArray& input, bool noCrontabIsEmpty) const;

  QString program_;
};

}  // namespace kvt
