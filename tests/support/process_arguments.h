#pragma once

#include <QByteArray>
#include <QProcess>
#include <string>

namespace kvt::testing {

// The arguments of a running process as every user sees them (/proc/<pid>/cmdline, a NUL after
// each), read while the process opens fifo (a named pipe) for reading: the test opens the other
// end, so the process has got that far. The write end is closed again, so the process then reads
// an empty file. "" when the process never opened the pipe within a minute.
QByteArray ArgumentsWhileOpening(QProcess& process, const std::string& fifo);

}  // namespace kvt::testing
