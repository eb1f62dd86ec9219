/*
 * Lays out report values as fixed-width text. LayOutText pads or fills a column, FormatNumberMask
 * writes an integer through a mask of 0, #, comma and point, and EscapeHtml turns the three markup
 * characters into entities. FormatNumberMask splits the mask into a literal prefix, a symbol core
 * and a literal suffix, then takes the minimum digits from the integer part and the zero places
 * from the decimal part.
 */
#include "importer/report_layout.h"

namespace kvt {

QString LayOutText(const QString& text, int width, TReportAlign align) {
  if (width <= 0) return QString();
  // An overlong text is never cut: "12345" at width 3 gives "###".
  if (text.size() > width) return QString(width, QLatin1Char('#'));
  const int missing = width - int(text.size());
  switch (align) {
    case raRight:
      return QString(missing, QLatin1Char(' ')) + text;
    case raCenter: {
      const int before = missing / 2;
      // Width 7 and "ab" leave 5 blanks: 2 before, 3 after.
      return QString(before, QLatin1Char(' ')) + text + QString(missing - before, QLatin1Char(' '));
    }
    case raLeft:
      break;
  }
  return text + QString(missing, QLatin1Char(' '));
}

namespace {

bool IsMaskSymbol(QChar c) {
  return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

QString WithThousandsSeparators(const QString& digits) {
  QString result;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count from the end is a multiple of three: "1234567"
    // becomes "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) result += QLatin1Char(',');
    result += digits[i];
  }
  return result;
}

}  // namespace

QString FormatNumberMask(std::int64_t value, const QString& mask) {
  qsizetype first = 0;
  while (first < mask.size() && !IsMaskSymbol(mask[first])) ++first;
  qsizetype last = mask.size() - 1;
  while (last >= first && !IsMaskSymbol(mask[last])) --last;
  const QString prefix = mask.left(first);
  const QString suffix = mask.mid(last + 1);
  const QString core = mask.mid(first, last - first + 1);

  const qsizetype point = core.indexOf(QLatin1Char('.'));
  const QString integerPart = point < 0 ? core : core.left(point);
  // "0#0" after the point gives 3 decimals, because the count ends after the last 0; "##" gives
  // none.
  const QString decimalPart = point < 0 ? QString() : core.mid(point + 1);

  // Digits from the first "0" of the integer part on are always shown.
  int minimumDigits = 0;
  bool seenZero = false;
  for (QChar c : integerPart) {
    if (c == QLatin1Char('0')) seenZero = true;
    // "#,#00" counts only the two zeros, so 5 shows as "05"; "0##" counts all three, giving "005".
    if (seenZero && (c == QLatin1Char('0') || c == QLatin1Char('#'))) ++minimumDigits;
  }
  // An integer has no fraction: only the "0" places of the decimal part show, as zeros.
  const int decimals = int(decimalPart.lastIndexOf(QLatin1Char('0')) + 1);

  // The magnitude as unsigned, so the smallest 64-bit value keeps its digits.
  const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  // Zero starts with no digits, so a mask without a 0 place prints nothing for it: "#,###" gives
  // an empty number.
  QString digits = magnitude == 0 ? QString() : QString::number(magnitude);
  if (digits.size() < minimumDigits)
    digits = QString(minimumDigits - digits.size(), QLatin1Char('0')) + digits;
  if (integerPart.contains(QLatin1Char(','))) digits = WithThousandsSeparators(digits);

  QString number = digits;
  if (decimals > 0) number += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  // The minus goes before the prefix: -5 through "$#0" gives "-$5".
  return sign + prefix + number + suffix;
}

QString EscapeHtml(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('<'))
      result += QStringLiteral("&lt;");
    else if (c == QLatin1Char('>'))
      result += QStringLiteral("&gt;");
    else if (c == QLatin1Char('&'))
      result += QStringLiteral("&amp;");
    else
      result += c;
  }
  return result;
}

}  // namespace kvt
