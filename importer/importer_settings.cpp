/*
 * Finds which log types are named anywhere in a text, as case-sensitive substrings, and picks the
 * run's connection string, falling back to kvt.db in the data folder.
 */
#include "importer/importer_settings.h"

namespace kvt {

int LogTypesIn(const std::string& text) {
  int types = 0;
  for (int logType = 0; logType < kLogTypeCount; ++logType)
    if (text.find(LogTypeName(logType)) != std::string::npos) types |= LogTypeBit(logType);
  return types;
}

std::string EffectiveConnectionString(const TImporterSettings& settings, const std::string& dataFolder) {
  if (!settings.connectionString.empty()) return settings.connectionString;
  return "Provider=SQLite;Data Source=" + dataFolder + "kvt.db";
}

}  // namespace kvt
