#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kvt {

// What the import ledger knows a log file by: its size, modification time and a hash of its
// first and last 64 KB (and of the size), so a fingerprint never costs more than 128 KB of
// reading however large the log. The head is kept to tell whether another file begins like
// this one (the same log before it grew).
struct TFileFingerprint {
  static constexpr qint64 kPartSize = 64 * 1024;

  QString fileName;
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

// Reads the fingerprint of a file; nullopt when it cannot be read (the import then reports the
// file's own error).
std::optional<TFileFingerprint> ReadFileFingerprint(const QString& fileName);

}  // namespace kvt
