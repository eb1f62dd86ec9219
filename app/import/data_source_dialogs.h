#pragma once

#include <QString>

#include "app/import/access_source_dialog.h"
#include "app/import/connection_string_dialog.h"
#include "app/import/mysql_source_dialog.h"
#include "app/import/sqlite_source_dialog.h"
#include "app/import/sqlserver_source_dialog.h"
#include "core/log_types.h"

class QWidget;

namespace kvt {

// "Built-in DSN wizard": the dialog of the SQL syntax (MySQL, MS Access, MS SQL Server or SQLite)
// on connectionString; true and the new string on "OK". False at once for any other syntax.
bool EditDataSource(QWidget* parent, TSQLSyntax syntax, QString& connectionString);

}  // namespace kvt
