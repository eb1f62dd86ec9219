/*
 * Chooses the built-in editor dialog for an SQL syntax.
 */
#include "app/import/data_source_dialogs.h"

namespace kvt {

bool EditDataSource(QWidget* parent, TSQLSyntax syntax, QString& connectionString) {
  switch (syntax) {
    case ssMySQL:
      return EditMySQLDataSource(parent, connectionString);
    case ssMSAccess:
      return EditMSAccessDataSource(parent, connectionString);
    case ssMSSQLServer:
      return EditMSSQLDataSource(parent, connectionString);
    case ssSQLite:
      return EditSQLiteDataSource(parent, connectionString);
    // No dialog is shown here, and the caller's string is not touched.
    default:
      return false;
  }
}

}  // namespace kvt
