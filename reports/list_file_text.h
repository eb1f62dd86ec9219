#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvt {

// The files that keep what the user typed ("history.dat", "saved.dat", "groups.dat", exported
// ".sql" files) are written as UTF-8 and read as UTF-8 when they are valid UTF-8, else as Latin-1:
// earlier versions wrote one byte per character, and those files stay readable. Any thread.
QString DecodeUserText(const QByteArray& bytes);
// The lines of a text; ends are CR LF, LF or a lone CR, and a line end at the very end adds no
// empty line.
QStringList TextLines(const QString& text);
// The lines of a whole file. Throws TError "Cannot open file "<name>": <reason>".
QStringList ReadUserTextFile(const QString& fileName);
// Replaces the file with text as UTF-8. Throws TError "Cannot write file "<name>": <reason>",
// leaving the file as it was.
void WriteUserTextFile(const QString& fileName, const QString& text);

// True when a list file's lines hold something besides blank lines and ";" comments: a file that
// does and yet gives no item is not a list file (another encoding, other data, a damaged copy).
bool HasListContent(const QStringList& lines);
// Start-up reading of a list file failed: the file is renamed "<name>.bad" so that the next save
// does not overwrite it. The message to show, naming the file, the reason and where it went.
QString SetDamagedListFileAside(const QString& fileName, const QString& reason);

}  // namespace kvt
