#pragma once

#include <QByteArray>
#include <QMetaType>

namespace kvt {

// A bound text value that is UTF-8 already (a stored log text, which is ASCII). The SQLite path
// binds its bytes as they are, sparing the connection thread, the longest path of an import with
// details, a widening to UTF-16 and SQLite's conversion back; other drivers get a QString.
struct TUtf8Text {
  QByteArray bytes;
};

}  // namespace kvt

Q_DECLARE_METATYPE(kvt::TUtf8Text)
