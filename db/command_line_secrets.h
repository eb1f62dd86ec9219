#pragma once

#include <QString>

namespace kvt {

// Every user sees a process's arguments (ps, /proc/<pid>/cmdline). Once a program has copied
// its arguments, this overwrites the bytes of each connection-string password value in them
// with 'x' in place, as database clients do (an argument that is not UTF-8 is read as Latin-1).
// Call it before anything that may wait.
void HideConnectionPasswords(int argc, char** argv);

// The connection string kept in a file, or read from standard input for "-", so that it never
// stands among the arguments: the text without the white space around it, one line. Throws
// TError naming the option (such as "--dsn-file") for a file that cannot be read, is empty or
// holds more than one line.
QString ReadConnectionStringFile(const QString& fileName, const QString& option);

}  // namespace kvt
