#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/log_types.h"

namespace kvt {

// A day as SQL text: '2007-01-31' (MySQL, SQLite), #01-31-2007# (MSAccess), '31/01/2007'
// (MSSQLServer, whose connections run SET DATEFORMAT DMY). Empty for any other syntax.
std::string DateLiteral(TDay day, TSQLSyntax syntax);

// 1 "F", 2 "S", anything else "N".
const char* FSNFlag(int state);
const char* YNFlag(bool b);

// Up to 15 significant digits, "." as separator, exponent only below 0.00001 or beyond 15 integer
// digits: 0.95, 12, 0, 1E-6.
std::string FloatToSQL(double x);

// For a MySQL literal: every character below 0x20 becomes "?", "'" becomes "''" and a backslash
// becomes two backslashes.
std::string SQLEscape(std::string_view text);
void AppendSQLEscaped(std::string& out, std::string_view text);

}  // namespace kvt
