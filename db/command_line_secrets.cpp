/*
 * Keeps connection-string passwords out of the process's visible arguments.
 * HideConnectionPasswords overwrites them in argv in place, and ReadConnectionStringFile supplies
 * the string from a file or standard input instead.
 */
#include "db/command_line_secrets.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "core/kvt_error.h"
#include "db/connection_string.h"

namespace kvt {

namespace {

[[noreturn]] void fail(const QString& message) { throw TError(message.toStdString()); }

// Offsets in bytes: UTF-8 text is measured in UTF-8, other bytes are read as Latin-1 (one
// character a byte; the keys that name a password are ASCII either way).
void hidePasswords(char* argument) {
  const QByteArray bytes(argument);
  // An argument counts as UTF-8 only when decoding and re-encoding gives back the same bytes;
  // otherwise Latin-1 keeps one character per byte.
  const bool utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
  const QString text = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  // Turns PasswordRanges' character positions into byte offsets via the encoded prefix length:
  // after "é" (two bytes), character 5 is byte 6.
  const auto byteOffset = [&](qsizetype position) { return utf8 ? text.left(position).toUtf8().size() : position; };
  for (const TTextRange& range : PasswordRanges(text)) {
    const qsizetype begin = byteOffset(range.begin);
    // The span keeps its byte length, so the argument never changes size; a multibyte character
    // becomes several 'x'.
    std::memset(argument + begin, 'x', std::size_t(byteOffset(range.begin + range.length) - begin));
  }
}

}  // namespace

void HideConnectionPasswords(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i]) hidePasswords(argv[i]);
}

QString ReadConnectionStringFile(const QString& fileName, const QString& option) {
  QFile file;
  bool opened = false;
  if (fileName == QLatin1String("-")) {
    opened = file.open(stdin, QIODevice::ReadOnly);
  } else {
    file.setFileName(fileName);
    opened = file.open(QIODevice::ReadOnly);
  }
  const QString shownName = fileName == QLatin1String("-") ? QStringLiteral("standard input") : "\"" + fileName + "\"";
  if (!opened) fail(QStringLiteral("%1: cannot read %2: %3").arg(option, shownName, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    fail(QStringLiteral("%1: cannot read %2: %3").arg(option, shownName, file.errorString()));
  const QString text = QString::fromUtf8(bytes).trimmed();
  if (text.isEmpty()) fail(QStringLiteral("%1: %2 holds no connection string.").arg(option, shownName));
  // After trimmed() only inner line breaks remain, so a trailing newline, as from echo, is
  // accepted.
  if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
    fail(QStringLiteral("%1: %2 holds more than one line; give the connection string on one line.")
             .arg(option, shownName));
  return text;
}

}  // namespace kvt
