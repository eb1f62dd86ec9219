#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// What the import ledger knows a log file by: its size, modification time and a hash of its
// first and last 64 KB (and of the size), so a fingerprint never costs more than 128 KB of
// reading however large the log. The head is kept to tell whether another file begins like
// this one (the same log before it grew) and which day the log begins with.
struct TFileFingerprint {
  static constexpr qint64 kPartSize = 64 * 1024;

  QString fileName;  // the path as the ledger stores it (PathText)
  qint64 size = 0;
  QDateTime modified;
  QString fingerprint;  // hex SHA-256 of the size, the head and the tail
  QString headHash;     // hex SHA-256 of the head
  QByteArray head;      // the first min(size, kPartSize) bytes
  qint64 bytesRead = 0;

  // The hex SHA-256 of this file's first bytes bytes (at most the head), to compare with the
  // headHash of a shorter file's fingerprint.
  QString HeadHashOf(qint64 bytes) const;
};

// Reads the fingerprint of the file at path, a name of the file system as it is (bytes, any
// encoding). Throws TError "Cannot open file "<path>". <reason>" (or "Cannot read file ...")
// when the file cannot be read: a file that cannot be told from another is never imported.
TFileFingerprint ReadFileFingerprint(const std::string& path);
// The same for a path as text (Qt's file name encoding); nullopt when it cannot be read.
std::optional<TFileFingerprint> ReadFileFingerprint(const QString& fileName);

// A path of the file system as text, one to one: valid UTF-8 as it is, every other byte as
// "\xHH" ("Z\xFCrich" for a Latin-1 folder), so two paths never share a text.
QString PathText(std::string_view path);

}  // namespace kvt
