#include "db/file_fingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kvt {

namespace {

QString Sha256Hex(QByteArrayView bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

QString TFileFingerprint::HeadHashOf(qint64 bytes) const {
  return Sha256Hex(QByteArrayView(head).first(qBound<qint64>(0, bytes, head.size())));
}

std::optional<TFileFingerprint> ReadFileFingerprint(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  TFileFingerprint print;
  print.fileName = fileName;
  print.size = file.size();
  print.modified = QFileInfo(file).lastModified();
  print.head = file.read(TFileFingerprint::kPartSize);
  print.bytesRead = print.head.size();
  // The tail starts after the head: a small file is read once, never twice.
  QByteArray tail;
  const qint64 tailStart = qMax(print.size - TFileFingerprint::kPartSize, qint64(print.head.size()));
  if (tailStart < print.size && file.seek(tailStart)) tail = file.read(print.size - tailStart);
  print.bytesRead += tail.size();
  if (file.error() != QFileDevice::NoError) return std::nullopt;

  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::number(print.size));
  hash.addData(QByteArrayView("\n"));
  hash.addData(print.head);
  hash.addData(tail);
  print.fingerprint = QString::fromLatin1(hash.result().toHex());
  print.headHash = Sha256Hex(print.head);
  return print;
}

}  // namespace kvt
