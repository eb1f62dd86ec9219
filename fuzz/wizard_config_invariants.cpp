// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the wizard's reading of a kvtimp configuration file, and its writing.
// - ReadConfiguration never throws (it stops at the first bad line);
// - the configuration read, saved as the wizard saves it and read again from that file into a
//   fresh configuration, gives the same settings.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/wizard/importer_configuration.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::TImporterConfiguration;
using kvt::fuzz::Fail;

// The settings as text, each one the wizard shows; the file name only when it is used.
QStringList Settings(const TImporterConfiguration& c) {
  QStringList s;
  s << QString::number(c.sqlSyntax) << c.dsn << QString::number(c.fileChoice)
    << (c.fileChoice == TImporterConfiguration::fcFile ? c.fileName : QString()) << c.baseLogDirectory;
  for (int type = 0; type < kvt::kLogTypeCount; ++type)
    s << QString::number(c.logTypes[std::size_t(type)]) << QString::number(c.reportLogTypes[std::size_t(type)])
      << c.sqlBeforeDelete[std::size_t(type)].join(QLatin1Char('\n'));
  s << QString::number(c.importLogDetails) << QString::number(c.useSpanLogFilenames)
    << QString::number(c.readOrlixSettings) << QString::number(c.deleteDaysOlderThan)
    << QString::number(c.deleteDaysOlderThanDays) << QString::number(c.emptyTableBeforeImport) << c.host
    << QString::number(c.port) << c.mailTo << c.mailFrom;
  return s;
}

}  // namespace

namespace kvt::fuzz {

void CheckWizardConfig(std::string_view bytes) {
  TImporterConfiguration read;
  kvt::ReadConfiguration(kvt::ConfigurationLines(Latin1Text(bytes)), read);
  QStringList written;
  try {
    written = kvt::WriteConfiguration(read);
  } catch (const std::exception& error) {
    Fail(std::string("a configuration read cannot be written: ") + error.what());
  }
  static const QString file = kvt::fuzz::ScratchFolder() + QStringLiteral("/kvtimp.cfg");
  kvt::SaveConfigurationText(file, written);
  TImporterConfiguration again;
  kvt::ReadConfigurationFile(file, again);
  if (Settings(again) != Settings(read))
    Fail("written and read again:\n" + kvt::fuzz::Shown(Settings(again)) + "\ninstead of\n" +
         kvt::fuzz::Shown(Settings(read)) + "\nfrom\n" + kvt::fuzz::Shown(written));
}

}  // namespace kvt::fuzz
