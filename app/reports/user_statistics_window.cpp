/*
 * Ranks the accounts of one domain for a chosen direction, on top of the key statistics window: a
 * direction box and a domain box are added to its top panel, and both go into the query. The
 * domain lists start as the data module's domain list. When that list is empty, two chunked models
 * read the received and sent domains once the window is open. Each model appends its rows to its
 * own list and refreshes the domain box if that list's direction is showing. domainsLoading
 * reports whether those reads are still pending or running.
 */
#include "app/reports/user_statistics_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "app/reports/background_query.h"
#include "app/shell/data_module.h"
#include "app/shell/help_system.h"
#include "app/shell/localizer.h"
#include "app/shell/window_factory.h"
#include "reports/chunked_result_model.h"

namespace kvt {

void Tfrm_UserStatistics::RegisterWindow() {
  TWindowFactories::instance().registerWindow(
      {kClassName, [] { return OpenReportWindow([] { return new Tfrm_UserStatistics; }, QStringLiteral("Errore")); }});
}

Tfrm_UserStatistics::Tfrm_UserStatistics(QWidget* parent)
    : Tfrm_KeyStatistics(TKeyStatisticsQuery::TKey::User, parent) {
  setObjectName(QStringLiteral("frm_UserStatistics"));
  setWindowTitle(QStringLiteral("User statistics"));
  help::SetHelpContext(this, kHelpContext);
  // The session type is fixed at index 1 and disabled, so the base query always uses that choice.
  cmbSessionType->setCurrentIndex(1);
  cmbSessionType->setEnabled(false);

  // Both lists start as the local domains; when there are none, both start empty and loadDomains
  // fills them.
  ReceivedDomains = SentDomains = DM().DomainList.Items();

  lbMessageDirection = new QLabel(QStringLiteral(" Message direction: "), pnlTop);
  lbMessageDirection->setObjectName(QStringLiteral("lbMessageDirection"));
  cmbDirection = new QComboBox(pnlTop);
  cmbDirection->setObjectName(QStringLiteral("cmbDirection"));
  cmbDirection->addItems({QStringLiteral("Received"), QStringLiteral("Sent")});
  lbDomain = new QLabel(QStringLiteral("Domain:"), pnlTop);
  lbDomain->setObjectName(QStringLiteral("lbDomain"));
  cmbDomain = new QComboBox(pnlTop);
  cmbDomain->setObjectName(QStringLiteral("cmbDomain"));
  cmbDomain->setMaxVisibleItems(20);
  cmbDomain->setMinimumWidth(220);
  // The box starts with the received list, matching index 0 of the direction box.
  cmbDomain->addItems(ReceivedDomains);
  topLayout()->addWidget(lbMessageDirection);
  topLayout()->addWidget(cmbDirection);
  topLayout()->addSpacing(12);
  topLayout()->addWidget(lbDomain);
  topLayout()->addWidget(cmbDomain);
  topLayout()->addStretch();
  // Connected after the items were added, so filling the direction box during construction does
  // not refresh the domain box.
  connect(cmbDirection, &QComboBox::currentIndexChanged, this, &Tfrm_UserStatistics::cmbDirectionChange);
  LocalizeForm(this);
  // Set once here: true only when there are no local domains.
  readsDomains_ = DM().DomainList.Count() == 0;
  if (readsDomains_) {
    // Asked for once the window is open: the statements the opening runs on the same connection
    // (its date range) would otherwise wait for them.
    QTimer::singleShot(0, this, [this] {
      // Direction 0 goes with the received list and 1 with the sent list, matching the direction
      // box's indexes, so only the list on show refreshes the box.
      receivedDomains_ =
          loadDomains(TKeyStatisticsQuery::ReceivedDomainsStatement(), &Tfrm_UserStatistics::ReceivedDomains, 0);
      sentDomains_ = loadDomains(TKeyStatisticsQuery::SentDomainsStatement(), &Tfrm_UserStatistics::SentDomains, 1);
    });
  }
}

Tfrm_UserStatistics::~Tfrm_UserStatistics() = default;

bool Tfrm_UserStatistics::domainsLoading() const {
  if (!readsDomains_) return false;
  // Before the timer fires, both models are null; that counts as loading, so callers do not take
  // the empty lists as final.
  if (!receivedDomains_ || !sentDomains_) return true;  // not asked for yet
  return receivedDomains_->isRunning() || sentDomains_->isRunning();
}

TChunkedResultModel* Tfrm_UserStatistics::loadDomains(const QString& statement,
                                                      QStringList Tfrm_UserStatistics::*list, int direction) {
  // A child of the window: cancelled when the window goes.
  auto* model = new TChunkedResultModel(WindowConnection(this), this);
  model->setChunkSize(1000000);  // the whole list in one chunk
  // On open, the first column of every row is appended to the member that list points to, and the
  // model is closed. The box is refreshed only when this direction is showing, so the other list's
  // arrival leaves it alone.
  connect(model, &TChunkedResultModel::opened, this, [this, model, list, direction] {
    const TResultRows& rows = model->rows();
    for (qsizetype row = 0; row < rows.rowCount(); ++row) (this->*list) << rows.value(row, 0).toString();
    model->close();
    if (cmbDirection->currentIndex() == direction) cmbDirectionChange();
  });
  // A failure shows only the first line of the error in the status, and the list stays as it was.
  connect(model, &TChunkedResultModel::failed, this,
          [this](const QString& error) { setStatusText(error.section(QLatin1Char('\n'), 0, 0)); });
  model->open(statement);
  return model;
}

void Tfrm_UserStatistics::cmbDirectionChange() {
  // Kept before clear(), which empties the box's current text.
  const QString shown = cmbDomain->currentText();
  cmbDomain->clear();
  cmbDomain->addItems(cmbDirection->currentIndex() == 1 ? SentDomains : ReceivedDomains);
  // The match is exact and case-sensitive: "Example.com" is not kept as "example.com". With no
  // match the first item is selected, or -1 when the list is empty.
  const int again = cmbDomain->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  cmbDomain->setCurrentIndex(again >= 0 ? again : (cmbDomain->count() > 0 ? 0 : -1));
}

TKeyStatisticsQuery Tfrm_UserStatistics::Query() {
  TKeyStatisticsQuery query = Tfrm_KeyStatistics::Query();
  // Index 1 means Sent; any other index, -1 included, means Received.
  query.direction = cmbDirection->currentIndex() == 1 ? TKeyStatisticsQuery::TDirection::Sent
                                                      : TKeyStatisticsQuery::TDirection::Received;
  // This is the shown text, and it is empty when the box has no items.
  query.domain = cmbDomain->currentText();
  return query;
}

}  // namespace kvt
