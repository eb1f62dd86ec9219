#include "db/prepared_row_sink.h"

#include "db/summary_aggregator.h"
#include "db/table_statements.h"

namespace kvt {

namespace {
QString latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
}  // namespace

TPreparedRowSink::TPreparedRowSink(Connection& connection, std::size_t blockRows, std::size_t blockBytes)
    : connection_(connection), syntax_(connection.Syntax()), blockRows_(blockRows), blockBytes_(blockBytes) {}

TPreparedRowSink::~TPreparedRowSink() = default;

QString TPreparedRowSink::InsertStatement(const TTableSpec& spec) {
  QString columns;
  QString marks;
  for (const std::string& column : spec.columns) {
    if (!columns.isEmpty()) {
      columns += ',';
      marks += ',';
    }
    columns += latin1(column);
    marks += '?';
  }
  return QStringLiteral("INSERT INTO %1(%2) VALUES (%3)").arg(latin1(spec.table), columns, marks);
}

void TPreparedRowSink::begin(const TTableSpec& spec) {
  block_.reset();
  connection_.Execute(latin1(spec.columnQuery));
  insertSql_ = InsertStatement(spec);
  finishSums();  // of the table before
  inserter_.reset();  // its idle work adds up into sums_
  sums_.reset();
  if (spec.logType == ltSMTP)
    if (std::shared_ptr<TSummaryAggregator> summaries = TImportSummaryScope::Current(connection_))
      sums_ = std::make_unique<TBlockSummer>(
          [summaries, columns = spec.columns](const TRowBlock& block) { summaries->AddBlock(block, columns); });
  inserter_ = makeInserter();
  widths_ = TextColumnWidths(spec.logType, spec.columns);
}

std::unique_ptr<TBackgroundInserter> TPreparedRowSink::makeInserter() {
  std::function<bool()> idleWork;
  if (sums_) idleWork = [sums = sums_.get()] { return sums->SumOne(); };
  return std::make_unique<TBackgroundInserter>(connection_, insertSql_, std::move(idleWork));
}

void TPreparedRowSink::store(const TRow& row) {
  if (!block_) block_ = std::make_unique<TRowBlock>(syntax_);
  block_->Append(row, widths_);
  ++rowsStored_;
  if (block_->RowCount() >= blockRows_ || block_->Bytes() >= blockBytes_) sendBlock();
}

void TPreparedRowSink::finish() {
  sendBlock();
  block_.reset();
  finishSums();  // while the database stores the last blocks
  if (inserter_) inserter_->Finish();
  connection_.WaitUntilIdle();
}

void TPreparedRowSink::finishSums() {
  if (!sums_) return;
  while (sums_->SumOne()) {
  }
  sums_->Close();
}

void TPreparedRowSink::sendBlock() {
  if (!block_ || block_->Empty()) return;
  if (!inserter_) inserter_ = makeInserter();
  std::shared_ptr<TRowBlock> block = std::move(block_);
  block_ = std::make_unique<TRowBlock>(syntax_);
  block_->ReserveLike(*block);
  if (sums_) {
    if (block->HasLogs())
      sums_->SumNow(*block);  // the inserter encodes its log texts in place
    else
      sums_->Add(block);
    // While the database has no room for the block, the analyzer adds up waiting ones instead of
    // waiting idle. Past this many waiting it adds up the oldest at once: memory stays bounded
    // when the database keeps up and its thread never idles long enough.
    constexpr std::size_t kMaxWaiting = 16;
    while ((sums_->Waiting() > kMaxWaiting || !inserter_->HasRoom()) && sums_->SumOne()) {
    }
  }
  inserter_->Submit(std::move(block));
}

}  // namespace kvt
