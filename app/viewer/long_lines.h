#pragma once

#include <QByteArray>
#include <QString>

namespace kvt {

// Lines longer than this are shown cut. Laying out or painting one line of many megabytes costs
// gigabytes of glyph caches and seconds per screen, and nobody reads past the first screens of
// such a line.
constexpr qsizetype kMaxShownLineBytes = qsizetype(64) << 10;

// The mark shown after the part of a line that is shown.
QString CutLineMark();

// Where to cut a line of utf8 (or single-byte) text so that at most maxBytes remain and no
// UTF-8 sequence is split.
qsizetype CutLinePosition(const QByteArray& line, qsizetype maxBytes, bool utf8);

// The editor's text (UTF-8) of a file's bytes: single-byte text converted, every line longer than
// maxLineBytes cut and followed by CutLineMark(); the line ends stay as they were. cutLines
// receives the number of lines cut. Any thread.
QByteArray EditorTextOf(const QByteArray& bytes, bool utf8, qsizetype maxLineBytes, int* cutLines);

// The file's bytes of the editor's text: as it stands for UTF-8 files; for single-byte files one
// byte per character, and characters beyond Latin-1 (typed by the user) as UTF-8 rather than lost.
QByteArray FileBytesOf(const QByteArray& editorText, bool utf8);

}  // namespace kvt
