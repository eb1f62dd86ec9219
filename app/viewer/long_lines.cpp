/*
 * Turns a log file's bytes into the UTF-8 text the editor shows, and back. EditorTextOf walks the
 * bytes line by line, copies runs of short lines in one append, and cuts each overlong line at a
 * UTF-8 boundary chosen by CutLinePosition, followed by the cut mark. FileBytesOf undoes the
 * single-byte conversion when the editor saves.
 */
#include "app/viewer/long_lines.h"

#include <cstring>

namespace kvt {

QString CutLineMark() {
  return QStringLiteral(" \u2026 [line cut: longer than %1 KB]").arg(kMaxShownLineBytes >> 10);
}

qsizetype CutLinePosition(const QByteArray& line, qsizetype maxBytes, bool utf8) {
  // E.g. with maxBytes 4 and the bytes "abc" followed by a two-byte é at positions 3 and 4, byte 4
  // is a continuation byte, so the cut moves back to 3 and "abc" is kept.
  if (line.size() <= maxBytes) return line.size();
  qsizetype cut = maxBytes;
  // Back to the first byte of a sequence (continuation bytes are 10xxxxxx).
  if (utf8)
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

QByteArray EditorTextOf(const QByteArray& bytes, bool utf8, qsizetype maxLineBytes, int* cutLines) {
  int cut = 0;
  QByteArray text;
  const QByteArray mark = CutLineMark().toUtf8();
  auto append = [&text, utf8](const char* data, qsizetype size) {
    if (utf8)
      text.append(data, size);
    else
      text.append(QString::fromLatin1(data, size).toUtf8());
  };
  const char* data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype copied = 0;  // bytes before this are in text
  qsizetype start = 0;
  while (start < size) {
    qsizetype end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    if (end - start > maxLineBytes) {
      append(data + copied, start - copied);
      append(data + start,
             CutLinePosition(QByteArray::fromRawData(data + start, end - start), maxLineBytes, utf8));
      text.append(mark);
      // The cut line's tail is skipped; its line end is copied with the next run of short lines.
      copied = end;
      ++cut;
    }
    start = end;
    if (start < size && data[start] == '\r') ++start;
    // Takes one line end, whether CR, LF or CR LF. An LF is taken only right after the line's text
    // or right after its CR, so "\n\n" still makes two lines.
    if (start < size && data[start] == '\n' && (start == end || data[end] == '\r')) ++start;
  }
  if (cutLines) *cutLines = cut;
  // copied is still 0 here, and UTF-8 input needs no conversion.
  if (cut == 0 && utf8) return bytes;  // shared, not copied
  append(data + copied, size - copied);
  return text;
}

QByteArray FileBytesOf(const QByteArray& editorText, bool utf8) {
  if (utf8) return editorText;
  const QString text = QString::fromUtf8(editorText);
  QByteArray bytes;
  // One byte per UTF-16 unit is the common case; only characters above 0xFF take more.
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c <= 0xFF) {
      bytes.append(char(c));
      continue;
    }
    // A surrogate pair is two UTF-16 units, so both go to toUtf8 together and come out as one
    // four-byte sequence.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    bytes.append(text.mid(i, length).toUtf8());
    i += length - 1;
  }
  return bytes;
}

}  // namespace kvt
