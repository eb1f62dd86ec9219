#include "reports/decimal_text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kvt {

namespace {

// The value as a plain decimal text without exponent; "" when it is none.
QString exactText(const QVariant& value) {
  if (value.isNull()) return {};
  const int type = value.metaType().id();
  if (type == QMetaType::Double || type == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) return {};
    // The shortest text that reads back as the same double: the decimal the engine meant
    // (4392.665, not the binary 4392.66499...).
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
  }
  QString text = value.toString().trimmed();
  if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? QString::number(d, 'f', QLocale::FloatingPointShortest) : QString();
  }
  return text;
}

// Adds one unit at the last digit of a text of digits; returns true when it carried out.
bool incrementDigits(QString& digits) {
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] == QLatin1Char('9')) {
      digits[i] = QLatin1Char('0');
      continue;
    }
    digits[i] = QChar(digits[i].unicode() + 1);
    return false;
  }
  return true;
}

}  // namespace

QString RoundedDecimal(const QVariant& value, int decimals) {
  QString text = exactText(value);
  if (text.isEmpty()) return {};
  bool negative = false;
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
    negative = text.startsWith(QLatin1Char('-'));
    text.remove(0, 1);
  }
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  QString whole = point < 0 ? text : text.left(point);
  QString fraction = point < 0 ? QString() : text.mid(point + 1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  for (const QString* part : {&whole, &fraction})
    for (QChar c : *part)
      if (!c.isDigit()) return {};
  const bool roundUp = fraction.size() > decimals && fraction[decimals] >= QLatin1Char('5');
  fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
  if (roundUp) {
    QString digits = whole + fraction;
    if (incrementDigits(digits)) digits.prepend(QLatin1Char('1'));
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);
  }
  while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
  // Digits only by now; no pattern compiled per value (a report formats every cell).
  const bool zero = whole == QLatin1String("0") &&
                    std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == QLatin1Char('0'); });
  return (negative && !zero ? QStringLiteral("-") : QString()) + whole +
         (decimals > 0 ? QLatin1Char('.') + fraction : QString());
}

QString LocaleNumberText(const QString& plain) {
  if (plain.isEmpty()) return {};
  const QLocale locale;
  const bool negative = plain.startsWith(QLatin1Char('-'));
  const QString unsignedText = negative ? plain.mid(1) : plain;
  const qsizetype point = unsignedText.indexOf(QLatin1Char('.'));
  const QString whole = point < 0 ? unsignedText : unsignedText.left(point);
  const bool groups = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  QString grouped;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (groups && i > 0 && (whole.size() - i) % 3 == 0) grouped += locale.groupSeparator();
    grouped += whole[i];
  }
  return (negative ? locale.negativeSign() : QString()) + grouped +
         (point < 0 ? QString() : locale.decimalPoint() + unsignedText.mid(point + 1));
}

QString LocaleDecimal(const QVariant& value, int decimals) {
  return LocaleNumberText(RoundedDecimal(value, decimals));
}

long long WholeNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toLongLong();
    default:
      break;
  }
  // Counts of a statistics result run into the hundreds of thousands: integer texts directly.
  bool integer = false;
  const long long number = value.toString().toLongLong(&integer);
  return integer ? number : RoundedDecimal(value, 0).toLongLong();
}

long long BytesOfKilobytes(const QVariant& kilobytes) {
  if (kilobytes.isNull()) return 0;
  return std::llround(kilobytes.toString().toDouble() * 1024.0);
}

QString BytesAsUnits(long long bytes, long long unit, int decimals) {
  const bool negative = bytes < 0;
  const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(bytes) : bytes;
  unsigned long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Rounded to the nearest unit of the last place, a half away from zero.
  const unsigned __int128 scaled = (static_cast<unsigned __int128>(magnitude) * scale * 2 + unit) / (2 * unit);
  const unsigned long long whole = static_cast<unsigned long long>(scaled / scale);
  const unsigned long long fraction = static_cast<unsigned long long>(scaled % scale);
  QString text = QString::number(whole);
  if (decimals > 0) text += QLatin1Char('.') + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
  return (negative && scaled != 0 ? QStringLiteral("-") : QString()) + text;
}

}  // namespace kvt
