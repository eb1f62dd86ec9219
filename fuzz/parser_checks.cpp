/*
 * Shared helpers of the parser checks. Fail turns a broken invariant into TInvariantBroken, the
 * conversions map bytes to a QByteArray or to one character per byte, and one temporary folder
 * created on demand holds the files the targets write and read back.
 */
#include "fuzz/parser_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kvt::fuzz {

void Fail(const std::string& what) { throw TInvariantBroken(what); }

void Fail(const QString& what) { Fail(what.toStdString()); }

QByteArray ByteArray(std::string_view bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

QString Latin1Text(std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

QString ScratchFolder() {
  // Created on the first call and kept for the whole process; a failure to create it throws
  // through Fail.
  static const std::unique_ptr<QTemporaryDir> folder = [] {
    auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kvt-fuzz-XXXXXX"));
    if (!made->isValid()) Fail(std::string("cannot create a scratch folder"));
    return made;
  }();
  return folder->path();
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchFolder() + QLatin1Char('/') + name;
  QFile file(path);
  // Truncate drops an earlier file of the same name, and a short write counts as a failure just
  // like a failed open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    Fail("cannot write " + path.toStdString());
  return path;
}

QString Shown(const QStringList& lines) {
  QStringList quoted;
  for (const QString& line : lines) quoted << QLatin1Char('"') + line + QLatin1Char('"');
  return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace kvt::fuzz
