/*
 * Polls roughly every 20 ms for up to a minute, trying a non-blocking write open of the fifo;
 * success shows the child has opened the read end, and its cmdline is read at that point.
 */
#include "tests/support/process_arguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>

namespace kvt::testing {

QByteArray ArgumentsWhileOpening(QProcess& process, const std::string& fifo) {
  QElapsedTimer waited;
  waited.start();
  while (process.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
    // Without a reader a non-blocking open for writing fails with ENXIO at once.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
      const QByteArray arguments = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
      ::close(fd);
      return arguments;
    }
    // Any error other than ENXIO, such as a missing fifo, gives up with an empty result.
    if (errno != ENXIO) return {};
    // Serves as a 20 ms pause and ends the loop early once the process exits.
    process.waitForFinished(20);
  }
  return {};
}

}  // namespace kvt::testing
