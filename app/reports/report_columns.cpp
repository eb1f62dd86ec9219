#include "app/reports/report_columns.h"

#include <QHeaderView>
#include <QLocale>

#include "app/reports/total_db_grid.h"
#include "reports/chunked_result_model.h"
#include "reports/value_texts.h"

namespace kvt {

void ConfigureSearchColumns(TChunkedResultModel& model, std::span<const TGridColumn> columns) {
  for (const TGridColumn& column : columns) model.setHeaderLabel(QString::fromLatin1(column.field), QString::fromUtf8(column.title));
  for (const char* field : {"lg_Date", "pop_Date"}) model.setFormatter(QString::fromLatin1(field), DateValueText);
  for (const char* field : {"lg_Time", "pop_Time"}) model.setFormatter(QString::fromLatin1(field), TimeValueText);
  for (const char* field : {"lg_Duration", "pop_Duration", "MailSize", "lg_LogRows", "pop_LogRows", "pop_MsgCount",
                            "pop_RETR_Count", "pop_RETR_Size", "pop_DELE_Count"})
    model.setAlignment(QString::fromLatin1(field), Qt::AlignRight | Qt::AlignVCenter);
}

void ArrangeColumns(TTotalDBGrid& grid, const TChunkedResultModel& model, std::span<const TGridColumn> columns,
                    std::span<const char* const> hidden) {
  QHeaderView* header = grid.horizontalHeader();
  for (int c = 0; c < model.columnCount(); ++c) grid.setColumnHidden(c, true);
  int visual = 0;
  for (const TGridColumn& column : columns) {
    const int logical = model.columnIndex(QString::fromLatin1(column.field));
    if (logical < 0) continue;
    grid.setColumnHidden(logical, false);
    header->moveSection(header->visualIndex(logical), visual++);
    if (column.width > 0) grid.setColumnWidth(logical, column.width);
  }
  for (const char* field : hidden) {
    const int logical = model.columnIndex(QString::fromLatin1(field));
    if (logical >= 0) grid.setColumnHidden(logical, true);
  }
}

QString FoundRowsText(long long rows) {
  return QStringLiteral("Trovate n° %1 righe").arg(QLocale().toString(rows));
}

}  // namespace kvt
