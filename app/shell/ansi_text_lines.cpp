/*
 * Reads bytes as Latin-1, so each byte becomes one character, then splits the text into lines with
 * TextLines; the file reader throws TError when opening fails.
 */
#include "app/shell/ansi_text_lines.h"

#include <QFile>

#include "core/kvt_error.h"
#include "reports/list_file_text.h"

namespace kvt {

QStringList AnsiTextLines(const QByteArray& bytes) { return TextLines(QString::fromLatin1(bytes)); }

QStringList ReadAnsiTextFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
  return AnsiTextLines(file.readAll());
}

}  // namespace kvt
