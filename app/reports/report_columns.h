#pragma once

#include <QString>

#include "reports/report_presentation.h"

namespace kvt {

class TChunkedResultModel;
class TTotalDBGrid;

// A report's presentation in the words of the loaded language file.
TReportPresentation WindowPresentation(TReport report, TGroupBy slot = TGroupBy::Day);
// Titles, value texts and right-aligned numbers of the shown columns.
void ConfigureColumns(TChunkedResultModel& model, const TReportPresentation& presentation,
                      TGroupBy slot = TGroupBy::Day);
// The shown columns in their order with their widths (a column is widened where its title
// would be cut); the hidden fields and any field not shown are hidden. Call once the result's
// columns are known.
void ArrangeColumns(TTotalDBGrid& grid, const TChunkedResultModel& model, const TReportPresentation& presentation);
// The totals row of a statistics result (all its rows fetched), by model column.
QStringList ModelTotalTexts(const TChunkedResultModel& model, const TReportPresentation& presentation);
// " Row <n> of <m>" with thousands separators.
QString RowPositionText(long long row, long long count);
// "Trovate n° <count with thousands separators> righe".
QString FoundRowsText(long long rows);

}  // namespace kvt
