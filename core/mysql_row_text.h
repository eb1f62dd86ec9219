#pragma once

#include <string>
#include <vector>

#include "core/row.h"

namespace kvt {

// The MySQL value text of a row: "(" + values joined by "," + ")". Text values are written
// between single quotes and SQLEscape'd here, and only here, so a value is escaped exactly once
// however many rows a session stores; NULL as NULL; integers bare or quoted by kind; floats by
// FloatToSQL; dates by DateLiteral (MySQL); times as 'hh:nn:ss'; an unassigned value as '';
// a log value as its EncodeLogText.
// With widths (one per column, 0 = no limit) a text is first cut to its column's width.
std::string MySQLRowText(const TRow& row, const std::vector<int>* widths = nullptr);
void AppendMySQLRowText(std::string& out, const TRow& row, const std::vector<int>* widths = nullptr);

}  // namespace kvt
