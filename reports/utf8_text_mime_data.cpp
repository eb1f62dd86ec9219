/*
 * Offers text/plain as the only format and returns the held UTF-8 bytes, making a QString only
 * when QString is the requested type.
 */
#include "reports/utf8_text_mime_data.h"

#include <QLatin1StringView>
#include <QString>

namespace kvt {

namespace {

constexpr QLatin1StringView kTextPlain("text/plain");

}  // namespace

QStringList TUtf8TextMimeData::formats() const { return {kTextPlain}; }

bool TUtf8TextMimeData::hasFormat(const QString& mimeType) const { return mimeType == kTextPlain; }

QVariant TUtf8TextMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != kTextPlain) return {};
  if (type.id() == QMetaType::QString) return QString::fromUtf8(utf8_);
  // Any other requested type gets the raw bytes.
  return utf8_;
}

}  // namespace kvt
