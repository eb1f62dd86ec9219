#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <string_view>

// Helpers of the fuzz targets for the Qt-based parsers (configuration files, lists, XML).
namespace kvt::fuzz {

// What a check found not holding. Deliberately no TError, which the parsers' callers catch.
class TInvariantBroken : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TInvariantBroken with what did not hold.
[[noreturn]] void Fail(const std::string& what);
[[noreturn]] void Fail(const QString& what);

QByteArray ByteArray(std::string_view bytes);
// The input as text the way the files are read: one character per byte (Latin-1).
QString Latin1Text(std::string_view bytes);

// A folder of this process for files a target writes and reads back, removed at exit.
QString ScratchFolder();

// Writes bytes to a file in the scratch folder and returns its path.
QString WriteScratchFile(const QString& name, const QByteArray& bytes);

// Lists in a readable form for failure messages.
QString Shown(const QStringList& lines);

}  // namespace kvt::fuzz
