#pragma once

#include <QString>
#include <QVariant>

namespace kvt {

// The key and value one column of the message detail shows: the column's display name (upper
// case, without table prefix) and its value as text, flags turned into words ("(none)",
// "Succeeded", "Failed"; "Protocol", "Port"; "No", "Yes"). Throws TError for a flag value outside
// its set. Any thread.
struct TDetailEntry {
  QString key;
  QString value;
};
TDetailEntry DetailEntry(const QString& column, const QVariant& value);

}  // namespace kvt
