/*
 * Builds the message detail dialog's four tab pages, each a table over a fixed-pitch log memo, and
 * fills them from four background reads that Load starts. The first three reads each fill one
 * key/value page from their first row through fillPage and DetailEntry. The anti-virus read,
 * started last, fills the virus grid, shows the tab widget, selects the first visible page and
 * marks the window loaded. A shared failed_ flag lets only the first error show a box and close
 * the dialog, and answers after that are dropped. ClipboardText walks the visible pages through
 * pageText to build the CRLF text that Copy to clipboard places.
 */
#include "app/reports/message_detail_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/reports/background_query.h"
#include "app/reports/message_detail_entries.h"
#include "app/shell/data_module.h"
#include "app/shell/error_box.h"
#include "app/shell/localizer.h"
#include "reports/message_detail_query.h"
#include "reports/value_texts.h"

namespace kvt {

namespace {

// Underline of thirty dashes, put under each page caption and under "Log details" in the clipboard
// text.
const QString kDashes = QString(30, QLatin1Char('-'));

// The read-only, unwrapped memo under each page's table. The Monospace style hint lets Qt choose
// another fixed-pitch font where Courier New is absent.
QPlainTextEdit* logMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  memo->setFont(font);
  return memo;
}

}  // namespace

Tfrm_MessageDetail::Tfrm_MessageDetail(QWidget* owner) : QDialog(owner) {
  // Its own reads never queue behind the statement of the window that opened it.
  OpenWindowConnection(this, true);
  setWindowTitle(QStringLiteral("Detail"));
  resize(720, 600);
  // The tab widget must exist before any addPage call, because addPage parents each page to pc and
  // adds its tab there.
  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  const QStringList headings{QStringLiteral("Field"), QStringLiteral("Value")};
  tsSMTPSS = addPage("tsSMTPSS", QStringLiteral("SMTP Server Session"), lstSMTPSS, "lstSMTPSS", memSMTPSS,
                     "memSMTPSS", headings);
  tsSMTPCS = addPage("tsSMTPCS", QStringLiteral("SMTP Client Session"), lstSMTPCS, "lstSMTPCS", memSMTPCS,
                     "memSMTPCS", headings);
  tsAS = addPage("tsAS", QStringLiteral("Anti spam"), lstAS, "lstAS", memAS, "memAS", headings);
  // The virus page reuses the two-column table for virus name and file name, one row per finding;
  // pageText copies only its memo, not its table.
  tsAV = addPage("tsAV", QStringLiteral("Anti virus"), grdAV, "grdAV", memAV, "memAV",
                 {QStringLiteral("Virus name"), QStringLiteral("Filename")});
  auto* pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  btCopyToClipboard = new QPushButton(QStringLiteral("Copy to clipboard"), pnlBottom);
  btCopyToClipboard->setObjectName(QStringLiteral("btCopyToClipboard"));
  btClose = new QPushButton(QStringLiteral("Close"), pnlBottom);
  btClose->setObjectName(QStringLiteral("btClose"));
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(btCopyToClipboard);
  bottom->addStretch();
  bottom->addWidget(btClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pc, 1);
  layout->addWidget(pnlBottom);
  connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btCopyToClipboard, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { btCopyToClipboardClick(); }); });
  pc->setCurrentWidget(tsSMTPSS);
  LocalizeForm(this);
  // Read after LocalizeForm, with the given English text as the default. Load uses the caption
  // prefix, and fillVirusPage puts the "(none)" text in place of an empty virus name.
  captionPrefix_ = LocalizedString(this, QStringLiteral("sMsgDetail"), QStringLiteral("Detail for message: "));
  noneText_ = LocalizedString(this, QStringLiteral("sNone"), QStringLiteral("(none)"));
}

QWidget* Tfrm_MessageDetail::addPage(const char* name, const QString& caption, QTableWidget*& list,
                                     const char* listName, QPlainTextEdit*& memo, const char* memoName,
                                     const QStringList& headings) {
  auto* page = new QWidget(pc);
  page->setObjectName(QString::fromLatin1(name));
  auto* splitter = new QSplitter(Qt::Vertical, page);
  // Starts with two columns and no rows; fillPage and fillVirusPage append the rows. The list and
  // memo come back through the reference parameters, which sets the constructor's member pointers.
  list = new QTableWidget(0, 2, splitter);
  list->setObjectName(QString::fromLatin1(listName));
  list->setHorizontalHeaderLabels(headings);
  list->verticalHeader()->hide();
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setAlternatingRowColors(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Each row is the font's height plus 6 pixels tall.
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->setColumnWidth(0, 190);
  list->horizontalHeader()->setStretchLastSection(true);
  memo = logMemo(splitter);
  memo->setObjectName(QString::fromLatin1(memoName));
  // Of the splitter's extra height, the table gets three fifths and the memo two fifths.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter);
  pc->addTab(page, caption);
  return page;
}

bool Tfrm_MessageDetail::fillPage(const TQueryResult& result, QTableWidget* list, QPlainTextEdit* memo,
                                  const QString& logColumn) {
  // Only the first row is used. An empty result returns false, and Load then hides the tab.
  if (result.rows.empty()) return false;
  const QVariantList& row = result.rows.front();
  for (int c = 0; c < result.columns.size(); ++c) {
    // The log column, matched without regard to case, goes decoded into the memo and gets no table
    // row. Every other column becomes one row, in result order.
    if (result.columns[c].compare(logColumn, Qt::CaseInsensitive) == 0) {
      memo->setPlainText(DecodedLogText(row.value(c)));
      continue;
    }
    const TDetailEntry entry = DetailEntry(result.columns[c], row.value(c));
    const int r = list->rowCount();
    list->insertRow(r);
    list->setItem(r, 0, new QTableWidgetItem(entry.key));
    list->setItem(r, 1, new QTableWidgetItem(entry.value));
  }
  return true;
}

// Columns are taken by position: 0 is the virus name, 1 the file name and 2 the log. The logs of
// all rows are joined one per line into the single memo.
void Tfrm_MessageDetail::fillVirusPage(const TQueryResult& viruses) {
  QStringList logs;
  for (const QVariantList& row : viruses.rows) {
    const int r = grdAV->rowCount();
    grdAV->insertRow(r);
    const QString name = row.value(0).toString();
    grdAV->setItem(r, 0, new QTableWidgetItem(name.isEmpty() ? noneText_ : name));
    grdAV->setItem(r, 1, new QTableWidgetItem(row.value(1).toString()));
    logs << DecodedLogText(row.value(2));
  }
  memAV->setPlainText(logs.join(QLatin1Char('\n')));
  // The anti-virus tab is hidden when the read returned no rows.
  pc->setTabVisible(pc->indexOf(tsAV), !viruses.rows.empty());
}

void Tfrm_MessageDetail::Load(const QString& messageID) {
  // The flags are reset so a new Load starts over. pc stays hidden until the anti-virus answer, so
  // half-filled tabs never show.
  messageID_ = messageID;
  loaded_ = false;
  failed_ = false;
  setWindowTitle(captionPrefix_ + messageID);
  pc->setVisible(false);
  const TMessageDetailQuery query(DM().cnn.Syntax(), messageID);
  // The four reads run in order on the connection's thread; the last one shows the pages.
  const auto failed = [this](const QString& error) {
    // std::exchange sets failed_ and returns its old value. Only the first failing read therefore
    // shows the box and rejects; later failures return at once.
    if (std::exchange(failed_, true)) return;
    ShowErrorBox(this, error);
    reject();
  };
  // The three key/value pages differ only in statement, widgets and log column, so one callback
  // shape serves all three. Each callback captures its entry by value, because the pages array is
  // gone before any answer arrives.
  const struct {
    QString statement;
    QWidget* page;
    QTableWidget* list;
    QPlainTextEdit* memo;
    QString logColumn;
  } pages[] = {
      {query.ServerSessionStatement(), tsSMTPSS, lstSMTPSS, memSMTPSS, QStringLiteral("lg_Log")},
      {query.ClientSessionStatement(), tsSMTPCS, lstSMTPCS, memSMTPCS, QStringLiteral("lg_Log")},
      {query.AntiSpamStatement(), tsAS, lstAS, memAS, QStringLiteral("as_Log")},
  };
  for (const auto& page : pages)
    QueryInBackground(
        this, page.statement,
        [this, page](const TQueryResult& result) {
          // An answer that comes after an earlier read has failed is ignored, because the dialog
          // has already been rejected.
          if (failed_) return;
          pc->setTabVisible(pc->indexOf(page.page), fillPage(result, page.list, page.memo, page.logColumn));
        },
        failed);
  // The anti-virus read is started last, so its callback is the place where the window becomes
  // visible and loaded_ turns true.
  QueryInBackground(
      this, query.AntiVirusStatement(),
      [this](const TQueryResult& viruses) {
        if (failed_) return;
        fillVirusPage(viruses);
        // If every page is hidden, the tab widget stays hidden. Otherwise the loop selects the
        // first visible page and stops there.
        pc->setVisible(!visiblePages().isEmpty());
        for (QWidget* page : visiblePages()) {
          pc->setCurrentWidget(page);
          break;
        }
        loaded_ = true;
      },
      failed);
}

QList<QWidget*> Tfrm_MessageDetail::visiblePages() const {
  QList<QWidget*> pages;
  for (int i = 0; i < pc->count(); ++i)
    if (pc->isTabVisible(i)) pages << pc->widget(i);
  return pages;
}

QString Tfrm_MessageDetail::pageText(QWidget* page) const {
  const QString crlf = QStringLiteral("\r\n");
  // Each page opens with its tab caption and a dashed line. The virus page keeps memAV and writes
  // no table. The other pages choose their table and memo by comparing page with tsSMTPSS and
  // tsSMTPCS, and any other page falls through to lstAS and memAS.
  QString text = pc->tabText(pc->indexOf(page)) + crlf + kDashes + crlf;
  QPlainTextEdit* memo = memAV;
  if (page != tsAV) {
    QTableWidget* list = page == tsSMTPSS ? lstSMTPSS : page == tsSMTPCS ? lstSMTPCS : lstAS;
    memo = page == tsSMTPSS ? memSMTPSS : page == tsSMTPCS ? memSMTPCS : memAS;
    // The header labels and then every row are written as "left=right", for example "Field=Value"
    // followed by one line per field.
    text += list->horizontalHeaderItem(0)->text() + QLatin1Char('=') + list->horizontalHeaderItem(1)->text() + crlf;
    for (int r = 0; r < list->rowCount(); ++r)
      text += list->item(r, 0)->text() + QLatin1Char('=') + list->item(r, 1)->text() + crlf;
  }
  // The log follows under "Log details", split on \n with each line ending in CRLF. An empty log
  // adds no lines, and two closing CRLFs separate this page from the next.
  text += crlf + QStringLiteral("Log details") + crlf + kDashes + crlf;
  const QString log = memo->toPlainText();
  if (!log.isEmpty()) {
    for (const QString& line : log.split(QLatin1Char('\n'))) text += line + crlf;
  }
  return text + crlf + crlf;
}

QString Tfrm_MessageDetail::ClipboardText() const {
  QString text;
  // Only visible pages are included, in tab order, so with no visible page the text is empty.
  for (QWidget* page : visiblePages()) text += pageText(page);
  return text;
}

void Tfrm_MessageDetail::btCopyToClipboardClick() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(ClipboardText());
}

void ShowMessageDetail(QWidget* owner, const QString& messageID) {
  // The dialog lives on the stack. Load only starts the reads, exec runs the event loop in which
  // their answers arrive, and the window is destroyed when exec returns.
  Tfrm_MessageDetail window(owner);
  window.Load(messageID);
  window.exec();
}

}  // namespace kvt
