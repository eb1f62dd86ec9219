/*
 * Reads and writes the files that hold the user's text. Bytes are decoded as UTF-8 or Latin-1 and
 * split into lines, and writes replace the file only when they succeed as a whole. Two helpers
 * judge whether a list file holds entries and move a damaged one aside.
 */
#include "reports/list_file_text.h"

#include <QFile>
#include <QSaveFile>

#include "core/kvt_error.h"

namespace kvt {

QString DecodeUserText(const QByteArray& bytes) {
  // Latin-1 maps every byte, so decoding always yields text.
  if (!bytes.isValidUtf8()) return QString::fromLatin1(bytes);
  QString text = QString::fromUtf8(bytes);
  // A byte order mark left by an editor would otherwise be part of the first key.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QStringList TextLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
      ++i;
      continue;
    }
    lines.append(text.mid(start, i - start));
    ++i;
    // CR LF counts as one end: "a\r\nb" gives "a" and "b", while "a\r\rb" gives "a", "" and "b".
    if (c == QLatin1Char('\r') && i < text.size() && text.at(i) == QLatin1Char('\n')) ++i;
    start = i;
  }
  // Text ending in a line end leaves start at its size, so no empty line is added; empty text
  // gives no lines.
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}

QStringList ReadUserTextFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(
        QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
  return TextLines(DecodeUserText(file.readAll()));
}

void WriteUserTextFile(const QString& fileName, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file and commit replaces the target only after all went well;
  // a short write fails too.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TError(
        QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

bool HasListContent(const QStringList& lines) {
  for (const QString& line : lines) {
    // The key is the text before the first '='; without '=', left(-1) takes the whole line. "  =x"
    // and "; note" hold no content.
    const QString key = line.left(line.indexOf(QLatin1Char('='))).trimmed();
    if (!key.isEmpty() && !key.startsWith(QLatin1Char(';'))) return true;
  }
  return false;
}

QString SetDamagedListFileAside(const QString& fileName, const QString& reason) {
  const QString badName = fileName + QStringLiteral(".bad");
  // The old ".bad" file is removed first because QFile::rename fails when the target exists.
  QFile::remove(badName);
  const bool kept = QFile::rename(fileName, badName);
  QString message = QStringLiteral("Error reading \"%1\": %2\n").arg(fileName, reason);
  message +=
      kept ? QStringLiteral("The list starts empty; the file was kept as \"%1\".").arg(badName)
           : QStringLiteral("The list starts empty; the file could not be renamed to \"%1\".").arg(badName);
  return message;
}

}  // namespace kvt
