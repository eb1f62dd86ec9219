#include "app/reports/key_statistics_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "app/reports/progress_window.h"
#include "app/reports/reason_code_list.h"
#include "app/reports/total_db_grid.h"
#include "app/shell/code_texts.h"
#include "app/shell/data_module.h"
#include "reports/chunked_result_model.h"
#include "reports/statistics_texts.h"

namespace kvt {

namespace {

// Statistics have one row per key: the whole result comes in the first chunk, so the totals
// are those of every row.
constexpr int kStatisticsChunk = 1000000;

}  // namespace

Tfrm_KeyStatistics::Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey key, QWidget* parent)
    : Tfrm_Base(parent), key_(key) {
  q->setChunkSize(kStatisticsChunk);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  top_ = new QHBoxLayout(pnlTop);
  top_->setContentsMargins(8, 4, 8, 4);
  top_->setSpacing(4);

  pnlRight = CreateSMTPReasonCodePanel(this, lstOptions);

  grd = new TTotalDBGrid(this);
  grd->setObjectName(QStringLiteral("grd"));
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  middle->addWidget(grd->container(), 1);
  middle->addWidget(pnlRight);
  body()->addWidget(pnlTop);
  body()->addLayout(middle, 1);
  attachGrid(grd);

  const TKeyStatisticsQuery shape(ssSQLite, key);
  const QString keyColumn = shape.KeyColumn();
  q->setHeaderLabel(keyColumn, key == TKeyStatisticsQuery::TKey::Domain ? QStringLiteral("Domain")
                               : key == TKeyStatisticsQuery::TKey::User ? QStringLiteral("Alias")
                                                                        : QStringLiteral("IP"));
  q->setHeaderLabel(QStringLiteral("Conteggio"), QStringLiteral("Count"));
  q->setHeaderLabel(QStringLiteral("Dimensione"), QStringLiteral("Size [kB]"));
  q->setHeaderLabel(QStringLiteral("Durata"), QStringLiteral("Duration"));
  if (key != TKeyStatisticsQuery::TKey::IP) q->setFormatter(keyColumn, [](const QVariant& v) { return NameText(v); });
  const auto count = [](const QVariant& v) { return CountText(v.toString().toDouble()); };
  q->setFormatter(QStringLiteral("Conteggio"), count);
  q->setFormatter(QStringLiteral("Failed"), count);
  q->setFormatter(QStringLiteral("Succeeded"), count);
  q->setFormatter(QStringLiteral("Dimensione"), [](const QVariant& v) { return SizeText(v.toString().toDouble()); });
  q->setFormatter(QStringLiteral("Durata"), [](const QVariant& v) { return DurationText(WholeSeconds(v)); });
  for (const QString& field : TKeyStatisticsQuery::SummedColumns())
    q->setAlignment(field, Qt::AlignRight | Qt::AlignVCenter);
  grd->TotalText = [this](int column) -> QString {
    if (!q->isOpen() || column < 0 || column >= Totals.size()) return {};
    const QString field = q->columnNames().value(column);
    if (column == 0) return TotalLabel;
    if (field == QLatin1String("Durata")) return DurationText(static_cast<long long>(Totals[column]));
    if (field == QLatin1String("Dimensione")) return SizeText(Totals[column]);
    if (TKeyStatisticsQuery::SummedColumns().contains(field)) return CountText(Totals[column]);
    return {};
  };
}

TKeyStatisticsQuery Tfrm_KeyStatistics::Query() {
  TKeyStatisticsQuery query(DM().cnn.Syntax(), key_);
  fillBaseFilter(query.base);
  query.codes = lstOptions->checkedCodes();
  return query;
}

void Tfrm_KeyStatistics::AddConditions(TWHEREStrings& where) { Query().AddConditions(where); }

void Tfrm_KeyStatistics::RunQuery() {
  setStatement(Query().Statement());
  Totals.clear();
  runBehindProgress();
}

void Tfrm_KeyStatistics::qAfterOpen() {
  Totals = QVector<double>(q->columnCount(), 0.0);
  for (int c = 1; c < q->columnCount(); ++c) {
    if (!TKeyStatisticsQuery::SummedColumns().contains(q->columnNames()[c])) continue;
    for (int r = 0; r < q->rowCount(); ++r) {
      const QVariant v = q->value(r, c);
      if (!v.isNull()) Totals[c] += v.toString().toDouble();
    }
  }
  Tfrm_Base::qAfterOpen();
  for (int c = 0; c < q->columnCount(); ++c)
    grd->fitColumn(c, c < widths_.size() && widths_[c] > 0 ? widths_[c] : grd->horizontalHeader()->defaultSectionSize());
  grd->updateTotals();
  HideProgress();
}

void Tfrm_KeyStatistics::qFailed(const QString& error) {
  HideProgress();
  Tfrm_Base::qFailed(error);
}

int Tfrm_KeyStatistics::CopyColumnField() { return currentColumn(); }

}  // namespace kvt
