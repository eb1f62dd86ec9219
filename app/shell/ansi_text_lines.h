#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvt {

// The installation's own text files ("kvt.cfg", local domain lists, downloaded domain lists) are
// ANSI text: one character per byte (read as Latin-1, so every byte survives) and lines ending
// with CR LF, LF or a lone CR. A line break at the very end ends the last line and adds no empty
// one. Any thread.
QStringList AnsiTextLines(const QByteArray& bytes);
// The lines of a whole file. Throws TError "Cannot open file "<name>": <reason>".
QStringList ReadAnsiTextFile(const QString& fileName);

}  // namespace kvt
