#pragma once

#include <string>

#include "core/row.h"

namespace kvt {

// The MySQL value text of a row: "(" + values joined by "," + ")". Text values are written
// between single quotes and SQLEscape'd here, and only here, so a value is escaped exactly once
// however many rows a session stores; NULL as NULL; integers bare or quoted by kind; floats by
// FloatToSQL; dates by DateLiteral (MySQL); times as 'hh:nn:ss'; an unassigned value as ''.
std::string MySQLRowText(const TRow& row);
void AppendMySQLRowText(std::string& out, const TRow& row);

}  // namespace kvt
