/*
 * Runs prepared statements directly through SQLite's C interface on the sqlite3 handle that an
 * open QSQLITE connection exposes, which skips Qt's per-value binding. Create gets that handle
 * through Handle and returns nullptr for any other or closed connection, so callers must check the
 * result. prepare compiles one statement and finalizes any earlier one. Each execute then binds
 * parameters by position from 1, steps once and resets, so one prepared statement serves row after
 * row. Each failure stores SQLite's message in lastError_ through fail, and the destructor
 * finalizes the statement.
 */
#include "db/sqlite_statement.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>
#include <QSqlDriver>

#include "core/date_time.h"
#include "db/row_block.h"

namespace kvt {

namespace {

// The value is NULL for SQL the way Qt's drivers decide it (a null string is NULL, too).
bool isSqlNull(const QVariant& value) {
  if (value.isNull()) return true;
  switch (value.typeId()) {
    case QMetaType::QString:
      // A QVariant that holds a null QString is not itself null, so the contained object is
      // inspected in place through constData, without a copy.
      return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
      return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDate:
      return value.toDate().isNull();
    case QMetaType::QTime:
      return value.toTime().isNull();
    case QMetaType::QDateTime:
      return value.toDateTime().isNull();
    default:
      return false;
  }
}

}  // namespace

sqlite3* TSqliteStatement::Handle(QSqlDatabase& db) {
  if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen()) return nullptr;
  const QVariant handle = db.driver()->handle();
  // The driver's handle comes as a QVariant, and its payload is read as a pointer only when the
  // type name is exactly "sqlite3*"; any other type gives nullptr instead of a misread.
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.constData());
}

std::unique_ptr<TSqliteStatement> TSqliteStatement::Create(QSqlDatabase& db) {
  sqlite3* sqlite = Handle(db);
  if (!sqlite) return nullptr;
  // The constructor is private, so make_unique cannot reach it; this factory is the only way to
  // build an instance.
  return std::unique_ptr<TSqliteStatement>(new TSqliteStatement(sqlite));
}

TSqliteStatement::~TSqliteStatement() {
  if (statement_) sqlite3_finalize(statement_);
}

bool TSqliteStatement::prepare(const QString& sql) {
  // The earlier statement is released so prepare can be called again, and statement_ is cleared so
  // a failed prepare leaves no stale pointer behind.
  if (statement_) sqlite3_finalize(statement_);
  statement_ = nullptr;
  // The length is in bytes, not characters, so a 10-character QString gives 20. SQLite may return
  // SQLITE_OK with no statement for empty or comment-only SQL, and that counts as a failure here
  // too.
  if (sqlite3_prepare16_v2(handle_, sql.utf16(), int(sql.size() * sizeof(char16_t)), &statement_, nullptr) ==
          SQLITE_OK &&
      statement_)
    return true;
  fail();
  return false;
}

int TSqliteStatement::parameterCount() const {
  // Zero before any successful prepare.
  return statement_ ? sqlite3_bind_parameter_count(statement_) : 0;
}

bool TSqliteStatement::execute(const QVariantList& values) {
  for (qsizetype i = 0; i < values.size(); ++i) {
    // SQLite parameters are 1-based, so values[0] binds to ?1; a value past the statement's
    // parameter count makes the bind fail.
    if (!bind(int(i) + 1, values[i])) {
      fail();
      return false;
    }
  }
  return step();
}

bool TSqliteStatement::execute(const TRowBlock& block, std::size_t row) {
  // Column c binds to parameter c + 1, so the statement's parameters must follow the block's
  // column order.
  for (std::size_t c = 0; c < block.ColumnCount(); ++c) {
    const TRowBlock::TCell& cell = block.Cell(row, c);
    const int position = int(c) + 1;
    int result = SQLITE_OK;
    switch (cell.kind) {
      case TRowValue::Kind::Null:
      case TRowValue::Kind::Unassigned:
        result = sqlite3_bind_null(statement_, position);
        break;
      case TRowValue::Kind::Log:
        // A Log cell must already hold encoded text. Otherwise the row is refused with a fixed
        // message in place of SQLite's, and nothing is stepped.
        if (!TRowBlock::Encoded(cell)) {
          lastError_ = QStringLiteral("A log text was not encoded before it was stored.");
          return false;
        }
        [[fallthrough]];
      case TRowValue::Kind::Text: {
        const std::string_view text = block.Text(cell);
        // With SQLITE_STATIC, SQLite reads the block's bytes in place, so the block must stay
        // unchanged until step has run.
        result = sqlite3_bind_text(statement_, position, text.data(), int(text.size()), SQLITE_STATIC);
        break;
      }
      case TRowValue::Kind::Date:
      case TRowValue::Kind::Time: {
        // A block made for this dialect holds them as texts already; another one as numbers.
        const std::string text = cell.kind == TRowValue::Kind::Date ? FormatDay(static_cast<TDay>(cell.integer))
                                                                    : FormatTimeOfDay(static_cast<int>(cell.integer));
        // The formatted string is a local that ends with this case, so SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        result = sqlite3_bind_text(statement_, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case TRowValue::Kind::Integer:
      case TRowValue::Kind::QuotedInteger:
        result = sqlite3_bind_int64(statement_, position, cell.integer);
        break;
      case TRowValue::Kind::Float:
        result = sqlite3_bind_double(statement_, position, cell.real);
        break;
    }
    if (result != SQLITE_OK) {
      fail();
      return false;
    }
  }
  return step();
}

bool TSqliteStatement::step() {
  // Only SQLITE_DONE counts as success, so a statement that yields a row is reported as failed.
  // fail runs before the reset so it reads the step's message, and the reset always runs so the
  // next execute starts fresh.
  const bool done = sqlite3_step(statement_) == SQLITE_DONE;
  if (!done) fail();
  sqlite3_reset(statement_);
  return done;
}

bool TSqliteStatement::bind(int position, const QVariant& value) {
  // Null values of every kind, including null strings and invalid dates, bind as SQL NULL before
  // the type switch runs.
  if (isSqlNull(value)) return sqlite3_bind_null(statement_, position) == SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      // Every integral type, Bool included, binds as a 64-bit integer, so true is stored as 1.
      return sqlite3_bind_int64(statement_, position, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Float:
    case QMetaType::Double:
      return sqlite3_bind_double(statement_, position, value.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
      // Bound in place: the row outlives the execution.
      const QString& text = *static_cast<const QString*>(value.constData());
      return sqlite3_bind_text16(statement_, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                              SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
      const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
      // Byte arrays bind as blobs, not text, and are read in place like strings.
      return sqlite3_bind_blob(statement_, position, bytes.constData(), int(bytes.size()), SQLITE_STATIC) == SQLITE_OK;
    }
    default: {
      // Dates and times as Qt's driver stores them: ISO text.
      QString text;
      // QDateTime keeps its milliseconds in ISO form, and QTime gets an explicit hh:mm:ss.zzz such
      // as 09:05:03.007. Every other type, QDate included, falls back to QVariant's own string
      // conversion.
      if (value.typeId() == QMetaType::QDateTime)
        text = value.toDateTime().toString(Qt::ISODateWithMs);
      else if (value.typeId() == QMetaType::QTime)
        text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
      else
        text = value.toString();
      // The text is a local, so SQLITE_TRANSIENT makes SQLite copy it.
      return sqlite3_bind_text16(statement_, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                              SQLITE_TRANSIENT) == SQLITE_OK;
    }
  }
}

void TSqliteStatement::fail() {
  // sqlite3_errmsg16 describes the connection's most recent failure, so fail must run before any
  // other call on the handle replaces that message.
  const void* message = sqlite3_errmsg16(handle_);
  lastError_ =
      message ? QString::fromUtf16(static_cast<const char16_t*>(message)) : QStringLiteral("SQLite error");
}

}  // namespace kvt
