#pragma once

#include <QString>
#include <span>

namespace kvt {

class TChunkedResultModel;
class TTotalDBGrid;

// One column of a search grid: the result field, its title and width (0: default).
struct TGridColumn {
  const char* field;
  const char* title;
  int width;
};

// Titles of the columns, date and time texts and right-aligned numbers.
void ConfigureSearchColumns(TChunkedResultModel& model, std::span<const TGridColumn> columns);
// The columns in the listed order with their widths; the hidden fields and any field not listed
// are hidden. Call once the result's columns are known.
void ArrangeColumns(TTotalDBGrid& grid, const TChunkedResultModel& model, std::span<const TGridColumn> columns,
                    std::span<const char* const> hidden);
// "Trovate n° <count with thousands separators> righe".
QString FoundRowsText(long long rows);

}  // namespace kvt
