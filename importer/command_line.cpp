#include "importer/command_line.h"

#include <string_view>

#include "core/text_helpers.h"
#include "db/command_line_secrets.h"
#include "importer/config_file.h"
#include "importer/console.h"

namespace kvt {

namespace {

// "-x" words; anything unknown means MySQL.
TSQLSyntax SyntaxFromSwitch(std::string_view value) {
  const std::string word = UpperCase(Trim(value));
  if (word == "MSACCESS") return ssMSAccess;
  if (word == "MSSQLSERVER") return ssMSSQLServer;
  if (word == "SQLITE") return ssSQLite;
  return ssMySQL;
}

// Applies one argument; false when it asks for the usage.
bool ApplyArgument(const std::string& arg, TImporterSettings& settings) {
  const std::string_view option = std::string_view(arg).substr(0, 2);
  const std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
  if (option == "-f") {
    settings.logFile = value;
  } else if (option == "-s") {
    settings.serverName = value;
  } else if (option == "-c") {
    settings.configFile = value;
  } else if (arg == "-emptytables") {
    settings.emptyTables = true;
  } else if (option == "/h") {
    return false;
  } else if (arg == "-details") {
    settings.importDetails = true;
  } else if (arg == "-reimport") {
    settings.reimport = true;
  } else if (arg.rfind("-dsnfile", 0) == 0) {
    // Read at once: the connection string never stands among the arguments.
    settings.connectionString =
        ReadConnectionStringFile(QString::fromStdString(arg.substr(8)), QStringLiteral("-dsnfile")).toStdString();
  } else if (option == "-x") {
    settings.syntax = SyntaxFromSwitch(value);
  } else if (option == "-d") {
    // "-dsn<text>" therefore keeps the "sn": the option is the first two characters only. An
    // argument is bytes: a SQLite path that is not UTF-8 is named by its own bytes.
    settings.connectionString = ConnectionStringOfValue(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& args, TImporterSettings& settings) {
  for (const std::string& arg : args)
    if (!ApplyArgument(arg, settings)) return false;
  return !settings.logFile.empty() || !settings.configFile.empty();
}

const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines = {
      "Usage: kvtimp [-c<filename> | -f<filename>] [Options]",
      "Options:",
      " -f<filename>  : log filename.",
      " -c<filename>  : config filename.",
      " -s<server>    : name of the server witch log refer to.",
      " -emptytables  : empty table before import.",
      " -details      : imports log details.",
      " -reimport     : imports again log files already imported.",
      " -dsn\"<dsn>\"   : ADO datasource specification.",
      " -dsnfile<filename> : ADO datasource specification read from a file (- : standard input).",
  };
  return lines;
}

void ShowUsage() {
  for (const std::string& line : UsageLines()) Print(line);
}

}  // namespace kvt
