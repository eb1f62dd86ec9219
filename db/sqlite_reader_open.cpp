#include "db/sqlite_reader_open.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace kvt {

namespace {

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Bytes 18 and 19 of the header (write and read version) are 2 in WAL mode. Read through
// SQLite's own file layer: in a process that has the database open (KVT), a descriptor of the
// file opened and closed any other way would drop SQLite's POSIX locks on it; SQLite's layer
// defers such a close while its locks are held.
bool HasWalHeader(const QString& file) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return false;
  const QByteArray path = QFile::encodeName(file);
  sqlite3_filename name = sqlite3_create_filename(path.constData(), "", "", 0, nullptr);
  if (!name) return false;
  std::vector<char> storage(std::size_t(vfs->szOsFile));
  auto* handle = reinterpret_cast<sqlite3_file*>(storage.data());
  int flags = 0;
  unsigned char header[20]{};
  int rc = vfs->xOpen(vfs, name, handle, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags);
  if (rc == SQLITE_OK) rc = handle->pMethods->xRead(handle, header, int(sizeof header), 0);
  if (handle->pMethods) handle->pMethods->xClose(handle);  // also after a failed open that set it
  sqlite3_free_filename(name);
  return rc == SQLITE_OK && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 && header[19] == 2;
}

}  // namespace

bool TFileStamp::operator==(const TFileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
         sameTime(changed, other.changed);
}

TFileStamp FileStampOf(const QString& file) {
  struct stat info {};
  if (::stat(QFile::encodeName(file).constData(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

TSqliteReaderOpen SqliteReaderOpen(const QString& file) {
  TSqliteReaderOpen open;
  open.databaseName = file;
  // The stamp first: a writer that starts after it changes it, however the rest is decided.
  const TFileStamp stamp = FileStampOf(file);
  if (QFileInfo::exists(file + QStringLiteral("-wal")) || !HasWalHeader(file)) return open;
  // Every byte of the path but letters, digits, "-._~" and "/" percent-encoded.
  const QByteArray path = QFile::encodeName(QFileInfo(file).absoluteFilePath()).toPercentEncoding("/");
  open.databaseName = QStringLiteral("file:") + QString::fromLatin1(path) + QStringLiteral("?mode=ro&immutable=1");
  open.uri = true;
  open.unchanging = true;
  open.stamp = stamp;
  return open;
}

}  // namespace kvt
