/*
 * Applies a report's presentation to a chunked result model and its grid. ConfigureColumns sets
 * titles, formatters and alignment. ArrangeColumns orders, shows and sizes the grid's sections
 * once the result's columns exist. ModelTotalTexts computes the totals row in presentation order
 * and maps it back onto model columns. The count texts use the default QLocale.
 */
#include "app/reports/report_columns.h"

#include <QHeaderView>
#include <QLocale>
#include <algorithm>

#include "app/reports/total_db_grid.h"
#include "app/shell/localizer.h"
#include "reports/chunked_result_model.h"

namespace kvt {

TReportPresentation WindowPresentation(TReport report, TGroupBy slot) {
  return ReportPresentation(report).Localized(TLocalizer::instance().document(), slot);
}

void ConfigureColumns(TChunkedResultModel& model, const TReportPresentation& presentation, TGroupBy slot) {
  for (const TPresentedColumn& column : presentation.columns) {
    model.setHeaderLabel(column.field, column.title);
    // The lambda copies column and slot, so the formatter stays valid after presentation is gone.
    model.setFormatter(column.field, [column, slot](const QVariant& v) { return DisplayText(column, v, slot); });
    const bool number = column.kind == TColumnKind::Count || column.kind == TColumnKind::Size ||
                        column.kind == TColumnKind::Duration;
    if (number) model.setAlignment(column.field, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void ArrangeColumns(TTotalDBGrid& grid, const TChunkedResultModel& model, const TReportPresentation& presentation) {
  QHeaderView* header = grid.horizontalHeader();
  // Every section starts hidden, so a model field that presentation.columns does not name stays
  // hidden.
  for (int c = 0; c < model.columnCount(); ++c) grid.setColumnHidden(c, true);
  int visual = 0;
  for (const TPresentedColumn& column : presentation.columns) {
    const int logical = model.columnIndex(column.field);
    if (logical < 0) continue;
    grid.setColumnHidden(logical, false);
    // Each shown section moves to the next visual slot, so the grid's order follows
    // presentation.columns. For example, fields B then A, at logical 3 and 1, end at visual 0 and
    // 1.
    header->moveSection(header->visualIndex(logical), visual++);
    const int width = column.width > 0 ? column.width : header->defaultSectionSize();
    grid.setColumnWidth(logical, std::max(width, grid.titleWidth(logical)));
  }
  // This runs after the shown loop, so a field listed both as a column and as hidden ends up
  // hidden.
  for (const QString& field : presentation.hidden) {
    const int logical = model.columnIndex(field);
    if (logical >= 0) grid.setColumnHidden(logical, true);
  }
}

QStringList ModelTotalTexts(const TChunkedResultModel& model, const TReportPresentation& presentation) {
  QList<int> source;
  // source[i] is the model column of the i-th presented column. It is negative when the model
  // lacks the field, and that cell then reads an empty QVariant.
  for (const TPresentedColumn& column : presentation.columns) source << model.columnIndex(column.field);
  const QStringList shown =
      TotalsRowTexts(presentation, model.rowCount(), [&](int row, int column) {
        return source[column] < 0 ? QVariant() : model.value(row, source[column]);
      });
  QStringList byModelColumn;
  for (int c = 0; c < model.columnCount(); ++c) {
    // This is the inverse lookup: a model column that is not presented gets an empty text.
    const int shownIndex = int(source.indexOf(c));
    byModelColumn << (shownIndex < 0 ? QString() : shown.value(shownIndex));
  }
  return byModelColumn;
}

QString RowPositionText(long long row, long long count) {
  return QStringLiteral(" Row %1 of %2").arg(QLocale().toString(row), QLocale().toString(count));
}

QString FoundRowsText(long long rows) {
  return QStringLiteral("Trovate n° %1 righe").arg(QLocale().toString(rows));
}

}  // namespace kvt
