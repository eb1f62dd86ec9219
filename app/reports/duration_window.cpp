#include "app/reports/duration_window.h"

#include <QVBoxLayout>

#include "app/reports/total_db_grid.h"
#include "app/shell/data_module.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"
#include "reports/statistics_texts.h"

namespace kvt {

void Tfrm_Duration::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_Duration; }, QStringLiteral("Errore")); }});
}

Tfrm_Duration::Tfrm_Duration(QWidget* parent) : Tfrm_Base(parent) {
  setObjectName(QStringLiteral("frm_Duration"));
  setWindowTitle(QStringLiteral("Duration"));
  help::SetHelpContext(this, kHelpContext);
  q->setChunkSize(1000);  // one row per result code
  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  body()->addWidget(grd->container(), 1);
  attachGrid(grd);

  q->setHeaderLabel(QStringLiteral("lg_Error"), QStringLiteral("Result"));
  q->setHeaderLabel(QStringLiteral("SumSize"), QStringLiteral("SumSize [MB]"));
  q->setFormatter(QStringLiteral("MailCount"), [](const QVariant& v) { return CountText(v.toString().toDouble()); });
  for (const char* field : {"MinDuration", "MaxDuration", "AvgDuration", "SumDuration"})
    q->setFormatter(QString::fromLatin1(field), [](const QVariant& v) { return DurationText(WholeSeconds(v)); });
  q->setFormatter(QStringLiteral("SumSize"), [](const QVariant& v) { return SizeText(v.toString().toDouble()); });
  for (const QString& field : TDurationQuery::Columns().mid(1)) q->setAlignment(field, Qt::AlignRight | Qt::AlignVCenter);
  grd->TotalText = [this](int column) -> QString {
    if (!q->isOpen() || column < 0 || column >= Totals.size()) return {};
    const QString field = q->columnNames().value(column);
    if (field == QLatin1String("MailCount") || field == QLatin1String("SumSize")) return CountText(Totals[column]);
    if (field == QLatin1String("SumDuration")) return DurationText(static_cast<long long>(Totals[column]));
    return {};
  };
  LocalizeForm(this);
}

TDurationQuery Tfrm_Duration::Query() {
  TDurationQuery query(DM().cnn.Syntax());
  fillBaseFilter(query.base);
  return query;
}

void Tfrm_Duration::RunQuery() {
  setStatement(Query().Statement());
  Tfrm_Base::RunQuery();
}

void Tfrm_Duration::qAfterOpen() {
  Tfrm_Base::qAfterOpen();
  Totals = QVector<double>(q->columnCount(), 0.0);
  for (int c = 1; c < q->columnCount(); ++c) {
    if (!TDurationQuery::SummedColumns().contains(q->columnNames()[c])) continue;
    for (int r = 0; r < q->rowCount(); ++r) Totals[c] += q->value(r, c).toString().toDouble();
  }
  for (int c = 0; c < q->columnCount(); ++c) grd->fitColumn(c, 80);
  grd->updateTotals();
}

int Tfrm_Duration::CopyColumnField() { return currentColumn(); }

}  // namespace kvt
