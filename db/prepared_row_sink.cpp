#include "db/prepared_row_sink.h"

#include "db/summary_aggregator.h"
#include "db/table_statements.h"

namespace kvt {

namespace {
QString latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
}  // namespace

TPreparedRowSink::TPreparedRowSink(Connection& connection, std::size_t blockRows)
    : connection_(connection), syntax_(connection.Syntax()), blockRows_(blockRows) {}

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
  seen_ = {};
  if (spec.logType == ltSMTP)
    if (std::shared_ptr<TSummaryAggregator> summaries = TImportSummaryScope::Current(connection_))
      seen_ = [summaries, columns = spec.columns](const TRowBlock& block) { summaries->AddBlock(block, columns); };
  inserter_ = std::make_unique<TBackgroundInserter>(connection_, insertSql_);
  widths_ = TextColumnWidths(spec.logType, spec.columns);
}

void TPreparedRowSink::store(const TRow& row) {
  if (!block_) block_ = std::make_unique<TRowBlock>(syntax_);
  block_->Append(row, widths_);
  ++rowsStored_;
  if (block_->RowCount() >= blockRows_) sendBlock();
}

void TPreparedRowSink::finish() {
  sendBlock();
  block_.reset();
  if (inserter_) inserter_->Finish();
  connection_.WaitUntilIdle();
}

void TPreparedRowSink::sendBlock() {
  if (!block_ || block_->Empty()) return;
  if (!inserter_) inserter_ = std::make_unique<TBackgroundInserter>(connection_, insertSql_);
  if (seen_) seen_(*block_);
  auto next = std::make_unique<TRowBlock>(syntax_);
  next->ReserveLike(*block_);
  inserter_->Submit(std::move(block_));
  block_ = std::move(next);
}

}  // namespace kvt
