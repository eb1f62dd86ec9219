/*
 * Turns report values from any engine into days, times and their window texts, and decodes stored
 * session logs. DateValueText and TimeValueText go through DateOfValue and TimeOfValue, so NULL or
 * unreadable values give "" in both.
 */
#include "reports/value_texts.h"

#include <QDateTime>

#include "core/log_text_codec.h"

namespace kvt {

QDate DateOfValue(const QVariant& value) {
  if (value.isNull()) return {};
  QDate date;
  // Any other type is read as text whose first ten characters must be an ISO day: a "yyyy-MM-dd
  // hh:mm:ss" text gives its day, and a "dd.MM.yyyy" text gives no date.
  if (value.metaType().id() == QMetaType::QDate)
    date = value.toDate();
  else if (value.metaType().id() == QMetaType::QDateTime)
    date = value.toDateTime().date();
  else
    date = QDate::fromString(value.toString().left(10), Qt::ISODate);
  // A valid day on or before 30 December 1899 is also returned invalid, so a stored 1899-12-30
  // shows as "".
  return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}

QTime TimeOfValue(const QVariant& value) {
  if (value.isNull()) return {};
  if (value.metaType().id() == QMetaType::QTime) return value.toTime();
  if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime().time();
  const QString text = value.toString();
  // "hh:mm:ss", or a date-time text with the time at its end.
  return QTime::fromString(text.right(8), QStringLiteral("hh:mm:ss"));
}

QString DateValueText(const QVariant& value) {
  const QDate date = DateOfValue(value);
  return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString TimeValueText(const QVariant& value) {
  const QTime time = TimeOfValue(value);
  return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString DecodedLogText(const QVariant& value) {
  // Trimming first means a value of only blanks counts as empty and gives "".
  const QByteArray stored = value.toByteArray().trimmed();
  if (stored.isEmpty()) return {};
  try {
    // DecodeLogText reports failure by throwing; the catch returns its message in brackets instead
    // of letting the exception leave.
    const std::string text = DecodeLogText(std::string_view(stored.constData(), std::size_t(stored.size())));
    // Log bytes are kept one character per byte.
    QString decoded = QString::fromLatin1(text.data(), qsizetype(text.size()));
    // Only CR LF pairs become LF; a lone CR stays.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return decoded;
  } catch (const std::exception& e) {
    return QStringLiteral("[") + QString::fromUtf8(e.what()) + QStringLiteral("]");
  }
}

}  // namespace kvt
