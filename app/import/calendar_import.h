#pragma once

#include <QString>
#include <QStringList>

#include "app/import/configuration_depot.h"
#include "app/import/import_plan.h"

namespace kvt {

// The log file the mail server writes for the type and day under baseLogDir: "s20050101.log",
// or the first span file "s20050101-00.log" when span names are used; "antispam/20050101.log".
QString ExpectedLogFile(const QString& baseLogDir, TLogType logType, TDay day, bool spanNames);

// Every span file of the type and day ("-??"), sorted by name.
QStringList SpanLogFiles(const QString& baseLogDir, TLogType logType, TDay day);

// The tables (kTableMask* bits) whose expected file for the day exists, plain or archived as
// ".logz": what "Import / All" imports.
int PresentTableMask(const QString& baseLogDir, TDay day, bool spanNames);

// The calendar import of the day for the tables in tableMask: the day's rows of the
// configuration's server deleted first, then per type in table order the expected file, or with
// span names every span file of the day. The import flags come from the configuration;
// spanNames also sets the span flag.
TImportPlan CalendarImportPlan(const TConfigurationItem& configuration, bool spanNames, int tableMask,
                               TDay day);

// The configuration's flags (log details, span names) for an import.
int ConfigurationImportFlags(const TConfigurationItem& configuration);

}  // namespace kvt
