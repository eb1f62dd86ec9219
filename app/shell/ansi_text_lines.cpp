#include "app/shell/ansi_text_lines.h"

#include <QFile>

#include "core/kvt_error.h"

namespace kvt {

QStringList AnsiTextLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.append(QString::fromLatin1(bytes.constData() + start, i - start));
    ++i;
    if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    start = i;
  }
  if (start < bytes.size()) lines.append(QString::fromLatin1(bytes.constData() + start, bytes.size() - start));
  return lines;
}

QStringList ReadAnsiTextFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
  return AnsiTextLines(file.readAll());
}

}  // namespace kvt
