#include "db/sqlite_statement.h"

#include <dlfcn.h>
#include <link.h>

#include <QByteArray>
#include <QDateTime>
#include <QSqlDriver>
#include <cstdint>

namespace kvt {

namespace {

// SQLite's stable C interface, declared here so that nothing but the Qt driver's own library is
// involved (and no SQLite headers are needed to build).
using TDestructor = void (*)(void*);
constexpr int kSqliteOk = 0;
constexpr int kSqliteDone = 101;
// SQLITE_STATIC: the value stays valid until the next execution; SQLITE_TRANSIENT: SQLite copies it.
const TDestructor kStatic = nullptr;
const TDestructor kTransient = reinterpret_cast<TDestructor>(static_cast<std::intptr_t>(-1));

// The file of the loaded QSQLITE plugin, or empty.
QByteArray loadedSqlitePlugin() {
  QByteArray found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        if (!info->dlpi_name || !QByteArray(info->dlpi_name).endsWith("/libqsqlite.so")) return 0;
        *static_cast<QByteArray*>(data) = info->dlpi_name;
        return 1;
      },
      &found);
  return found;
}

// The value is NULL for SQL the way Qt's drivers decide it (a null string is NULL, too).
bool isSqlNull(const QVariant& value) {
  if (value.isNull()) return true;
  switch (value.typeId()) {
    case QMetaType::QString:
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

struct TSqliteStatement::TApi {
  int (*prepare16_v2)(void* db, const void* sql, int bytes, void** statement, const void** tail) = nullptr;
  int (*bind_parameter_count)(void* statement) = nullptr;
  int (*bind_null)(void* statement, int position) = nullptr;
  int (*bind_int64)(void* statement, int position, long long value) = nullptr;
  int (*bind_double)(void* statement, int position, double value) = nullptr;
  int (*bind_text16)(void* statement, int position, const void* text, int bytes, TDestructor) = nullptr;
  int (*bind_blob)(void* statement, int position, const void* data, int bytes, TDestructor) = nullptr;
  int (*step)(void* statement) = nullptr;
  int (*reset)(void* statement) = nullptr;
  int (*finalize)(void* statement) = nullptr;
  const void* (*errmsg16)(void* db) = nullptr;

  // Looked up through the plugin: dlsym searches the plugin and then the libraries it loaded, so
  // these are the very functions the driver calls.
  static const TApi* Resolve() {
    const QByteArray plugin = loadedSqlitePlugin();
    if (plugin.isEmpty()) return nullptr;
    void* library = dlopen(plugin.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return nullptr;
    static TApi api;
    const auto find = [library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    const bool complete =
        find(api.prepare16_v2, "sqlite3_prepare16_v2") &&
        find(api.bind_parameter_count, "sqlite3_bind_parameter_count") &&
        find(api.bind_null, "sqlite3_bind_null") && find(api.bind_int64, "sqlite3_bind_int64") &&
        find(api.bind_double, "sqlite3_bind_double") && find(api.bind_text16, "sqlite3_bind_text16") &&
        find(api.bind_blob, "sqlite3_bind_blob") && find(api.step, "sqlite3_step") &&
        find(api.reset, "sqlite3_reset") && find(api.finalize, "sqlite3_finalize") &&
        find(api.errmsg16, "sqlite3_errmsg16");
    // The plugin stays loaded while any QSQLITE connection exists; the extra reference keeps it so.
    return complete ? &api : nullptr;
  }
};

std::unique_ptr<TSqliteStatement> TSqliteStatement::Create(QSqlDatabase& db) {
  if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen()) return nullptr;
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  void* sqlite = *static_cast<void* const*>(handle.constData());
  static const TApi* const api = TApi::Resolve();
  if (!api || !sqlite) return nullptr;
  return std::unique_ptr<TSqliteStatement>(new TSqliteStatement(*api, sqlite));
}

TSqliteStatement::~TSqliteStatement() {
  if (statement_) api_.finalize(statement_);
}

bool TSqliteStatement::prepare(const QString& sql) {
  if (statement_) api_.finalize(statement_);
  statement_ = nullptr;
  if (api_.prepare16_v2(handle_, sql.utf16(), int(sql.size() * sizeof(char16_t)), &statement_, nullptr) ==
          kSqliteOk &&
      statement_)
    return true;
  fail();
  return false;
}

int TSqliteStatement::parameterCount() const {
  return statement_ ? api_.bind_parameter_count(statement_) : 0;
}

bool TSqliteStatement::execute(const QVariantList& values) {
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (!bind(int(i) + 1, values[i])) {
      fail();
      return false;
    }
  }
  const bool done = api_.step(statement_) == kSqliteDone;
  if (!done) fail();
  api_.reset(statement_);
  return done;
}

bool TSqliteStatement::bind(int position, const QVariant& value) {
  if (isSqlNull(value)) return api_.bind_null(statement_, position) == kSqliteOk;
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
      return api_.bind_int64(statement_, position, value.toLongLong()) == kSqliteOk;
    case QMetaType::Float:
    case QMetaType::Double:
      return api_.bind_double(statement_, position, value.toDouble()) == kSqliteOk;
    case QMetaType::QString: {
      // Bound in place: the row outlives the execution.
      const QString& text = *static_cast<const QString*>(value.constData());
      return api_.bind_text16(statement_, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                              kStatic) == kSqliteOk;
    }
    case QMetaType::QByteArray: {
      const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
      return api_.bind_blob(statement_, position, bytes.constData(), int(bytes.size()), kStatic) == kSqliteOk;
    }
    default: {
      // Dates and times as Qt's driver stores them: ISO text.
      QString text;
      if (value.typeId() == QMetaType::QDateTime)
        text = value.toDateTime().toString(Qt::ISODateWithMs);
      else if (value.typeId() == QMetaType::QTime)
        text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
      else
        text = value.toString();
      return api_.bind_text16(statement_, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                              kTransient) == kSqliteOk;
    }
  }
}

void TSqliteStatement::fail() {
  const void* message = api_.errmsg16(handle_);
  lastError_ =
      message ? QString::fromUtf16(static_cast<const char16_t*>(message)) : QStringLiteral("SQLite error");
}

}  // namespace kvt
