/*
 * Builds a file's fingerprint from its size, its modification time and at most its first and last
 * kPartSize bytes, hashing them with SHA-256 into a whole-file hash and a head-only hash.
 * ReadFileFingerprint opens and stats the file, then fills the head and tail through ReadAt on one
 * descriptor that TFileDescriptor closes on every exit, including throws. The QString overload
 * turns a TError into nullopt. PathText renders raw path bytes as text, escaping bytes that are
 * not valid UTF-8.
 */
#include "db/file_fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/kvt_error.h"
#include "core/quoted_value.h"

namespace kvt {

namespace {

QString Sha256Hex(QByteArrayView bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Closes the descriptor however the reading ends.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    // A failed open's -1 is held too, and is never passed to close.
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error) {
  throw TError(std::string(what) + " file \"" + QuotedValue(path) + "\". " + std::strerror(error));
}

// Reads bytes bytes at offset, fewer only at the end of the file.
QByteArray ReadAt(int fd, qint64 offset, qint64 bytes, const std::string& path) {
  QByteArray data(bytes, Qt::Uninitialized);
  qint64 done = 0;
  while (done < bytes) {
    // pread reads at an absolute offset without moving the file position; the loop repeats short
    // reads until bytes are in or the file ends.
    const ssize_t n = ::pread(fd, data.data() + done, std::size_t(bytes - done), off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read", path, errno);
    }
    // The file ended early, for instance after shrinking since fstat; the truncate below drops the
    // unfilled tail of the buffer.
    if (n == 0) break;
    done += n;
  }
  data.truncate(done);
  return data;
}

// The length of the UTF-8 character that starts at text[at], 0 when none does.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // 0xC0, 0xC1 and leads above 0xF4 cannot begin any valid sequence, so they give 0; for
  // "Z\xFCrich" the byte 0xFC gives 0.
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  return QByteArrayView(text.substr(at, length)).isValidUtf8() ? length : 0;
}

}  // namespace

QString TFileFingerprint::HeadHashOf(qint64 bytes) const {
  // bytes is clamped to the head's length: 100000 on a 65536-byte head hashes the whole head, and
  // a negative count hashes nothing.
  return Sha256Hex(QByteArrayView(head).first(qBound<qint64>(0, bytes, head.size())));
}

TFileFingerprint ReadFileFingerprint(const std::string& path) {
  const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) ThrowFileError("Cannot open", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) ThrowFileError("Cannot read", path, errno);
  // Opening a directory read-only succeeds, so it is refused here and reported with EISDIR.
  if (S_ISDIR(info.st_mode)) ThrowFileError("Cannot open", path, EISDIR);

  TFileFingerprint print;
  print.fileName = PathText(path);
  print.size = info.st_size;
  // Only whole seconds are kept.
  print.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
  print.head = ReadAt(file.get(), 0, qMin(print.size, TFileFingerprint::kPartSize), path);
  // The tail starts after the head: a small file is read once, never twice.
  const qint64 tailStart = qMax(print.size - TFileFingerprint::kPartSize, qint64(print.head.size()));
  // Size 100000 gives a 65536-byte head and tailStart = max(34464, 65536) = 65536, so a 34464-byte
  // tail; size 50000 gives tailStart 50000 and no tail.
  const QByteArray tail =
      tailStart < print.size ? ReadAt(file.get(), tailStart, print.size - tailStart, path) : QByteArray();
  print.bytesRead = print.head.size() + tail.size();

  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The size goes in as decimal text followed by a newline, so files with equal bytes read but
  // different sizes hash differently.
  hash.addData(QByteArray::number(print.size));
  hash.addData(QByteArrayView("\n"));
  hash.addData(print.head);
  hash.addData(tail);
  print.fingerprint = QString::fromLatin1(hash.result().toHex());
  print.headHash = Sha256Hex(print.head);
  return print;
}

std::optional<TFileFingerprint> ReadFileFingerprint(const QString& fileName) {
  try {
    TFileFingerprint print = ReadFileFingerprint(QFile::encodeName(fileName).toStdString());
    // The caller's text replaces the PathText form of the encoded bytes.
    print.fileName = fileName;
    return print;
  } catch (const TError&) {
    return std::nullopt;
  }
}

QString PathText(std::string_view path) {
  if (QByteArrayView(path).isValidUtf8()) return QString::fromUtf8(path.data(), qsizetype(path.size()));
  QString text;
  for (std::size_t at = 0; at < path.size();) {
    if (const std::size_t length = Utf8CharacterLength(path, at)) {
      text += QString::fromUtf8(path.data() + at, qsizetype(length));
      at += length;
    } else {
      // Each byte outside a valid character becomes two uppercase hex digits, 0xFC as "\xFC".
      text += QStringLiteral("\\x") + QString::number(static_cast<unsigned char>(path[at]), 16)
                                          .rightJustified(2, QLatin1Char('0'))
                                          .toUpper();
      ++at;
    }
  }
  return text;
}

}  // namespace kvt
