#include "db/prepared_row_sink.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "core/date_time.h"
#include "db/table_statements.h"

namespace kvt {

namespace {
QString latin1(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

QDate toQDate(TDay day) {
  const TYearMonthDay d = DecodeDate(day);
  return QDate(d.year, d.month, d.day);
}

QTime toQTime(int secondsOfDay) { return QTime(0, 0).addSecs(secondsOfDay); }

// Typed NULL: ODBC drivers want to know the parameter type even for a NULL.
QVariant textNull() { return QVariant(QMetaType(QMetaType::QString)); }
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

QVariant TPreparedRowSink::BindValue(const TRowValue& value, TSQLSyntax syntax) {
  switch (value.kind) {
    case TRowValue::Kind::Null:
    case TRowValue::Kind::Unassigned: return textNull();
    case TRowValue::Kind::Text: return latin1(value.text);
    case TRowValue::Kind::Log: return QByteArray(value.text.data(), qsizetype(value.text.size()));
    case TRowValue::Kind::Integer:
    case TRowValue::Kind::QuotedInteger: return QVariant(qlonglong(value.integer));
    case TRowValue::Kind::Float: return QVariant(value.real);
    case TRowValue::Kind::Date:
      if (syntax == ssSQLite) return latin1(FormatDay(static_cast<TDay>(value.integer)));
      return toQDate(static_cast<TDay>(value.integer));
    case TRowValue::Kind::Time:
      if (syntax == ssSQLite) return latin1(FormatTimeOfDay(static_cast<int>(value.integer)));
      // The time of day on the zero day of date-time columns: a fraction of a day.
      return QDateTime(QDate(1899, 12, 30), toQTime(static_cast<int>(value.integer)));
  }
  return textNull();
}

void TPreparedRowSink::begin(const TTableSpec& spec) {
  block_.clear();
  logColumns_.clear();
  connection_.Execute(latin1(spec.columnQuery));
  insertSql_ = InsertStatement(spec);
  inserter_ = std::make_unique<TBackgroundInserter>(connection_, insertSql_);
  widths_ = TextColumnWidths(spec.logType, spec.columns);
}

void TPreparedRowSink::store(const TRow& row) {
  if (block_.empty()) {
    logColumns_.clear();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i].kind == TRowValue::Kind::Log) logColumns_.push_back(int(i));
  }
  QVariantList values;
  values.reserve(qsizetype(row.size()));
  for (std::size_t i = 0; i < row.size(); ++i) {
    QVariant value = BindValue(row[i], syntax_);
    if (row[i].kind == TRowValue::Kind::Text && i < widths_.size() && widths_[i] > 0 &&
        row[i].text.size() > std::size_t(widths_[i]))
      value = QString::fromLatin1(row[i].text.data(), widths_[i]);
    values.push_back(std::move(value));
  }
  block_.push_back(std::move(values));
  ++rowsStored_;
  if (block_.size() >= blockRows_) sendBlock();
}

void TPreparedRowSink::finish() {
  sendBlock();
  if (inserter_) inserter_->Finish();
  connection_.WaitUntilIdle();
}

void TPreparedRowSink::sendBlock() {
  if (block_.empty()) return;
  if (!inserter_) inserter_ = std::make_unique<TBackgroundInserter>(connection_, insertSql_);
  inserter_->Submit(std::move(block_), logColumns_);
  block_.clear();
  block_.reserve(blockRows_);
}

}  // namespace kvt
