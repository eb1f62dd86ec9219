/*
 * Turns report values into display texts: group-by names in both directions, slot keys of the
 * global statistics as hour, day, week or month texts, durations as clock texts, counts and sizes
 * with the default locale's separators, and domain or account keys. The functions keep no state;
 * SlotText picks a formatter by the group-by and returns "" for NULL before any of them runs.
 */
#include "reports/statistics_texts.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace kvt {

QString GroupByName(TGroupBy groupBy) {
  switch (groupBy) {
    case TGroupBy::Hour:
      return QStringLiteral("hour");
    case TGroupBy::Day:
      return QStringLiteral("day");
    case TGroupBy::Week:
      return QStringLiteral("week");
    case TGroupBy::Month:
      return QStringLiteral("month");
  }
  return {};
}

bool GroupByFromName(const QString& name, TGroupBy& groupBy) {
  for (TGroupBy g : {TGroupBy::Hour, TGroupBy::Day, TGroupBy::Week, TGroupBy::Month}) {
    // The name is trimmed and lowercased before comparing, so " Day " matches; on no match groupBy
    // is left unchanged.
    if (GroupByName(g) == name.trimmed().toLower()) {
      groupBy = g;
      return true;
    }
  }
  return false;
}

namespace {

// Day number 0 is this date, so 1.5 is 1899-12-31 12:00:00.
const QDate kDayZero(1899, 12, 30);

QString hourText(const QVariant& value) {
  const int type = value.metaType().id();
  if (type == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
  bool number = false;
  // A text that is no number is read as a date-time from its first 19 characters, and returned
  // unchanged if that fails.
  const double days = value.toString().toDouble(&number);
  if (!number) {
    const QDateTime dt = QDateTime::fromString(value.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : value.toString();
  }
  const long long hours = std::llround(days * 24.0);
  // Division rounded toward minus infinity, so a negative number lands on the day before: -0.25
  // days is -6 hours, day -1, hour 18, giving "1899-12-29 18:00:00".
  const long long day = hours >= 0 ? hours / 24 : -((-hours + 23) / 24);
  const int hour = int(hours - day * 24);
  return kDayZero.addDays(day).toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(" %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString dayText(const QVariant& value) {
  const int type = value.metaType().id();
  if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  if (type == QMetaType::QDateTime) return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  // Keeps only the "yyyy-MM-dd" part of a text.
  return value.toString().left(10);
}

}  // namespace

QString SlotText(TGroupBy groupBy, const QVariant& value) {
  if (value.isNull()) return {};
  switch (groupBy) {
    case TGroupBy::Hour:
      return hourText(value);
    case TGroupBy::Day:
      return dayText(value);
    case TGroupBy::Week:
    case TGroupBy::Month: {
      bool number = false;
      const long long key = std::llround(value.toString().toDouble(&number));
      if (!number) return value.toString();
      // Key 202407 gives "2024-W07" for a week and "2024-07" for a month.
      return QStringLiteral("%1-%2%3")
          .arg(key / 100, 4, 10, QLatin1Char('0'))
          .arg(groupBy == TGroupBy::Week ? QStringLiteral("W") : QString())
          .arg(key % 100, 2, 10, QLatin1Char('0'));
    }
  }
  return {};
}

QString DurationText(long long seconds) {
  const long long hh = seconds / 3600;
  // 3725 seconds gives hh 1, mm 2, ss 5, so "01:02:05".
  const long long mm = (seconds - 3600 * hh) / 60;
  const long long ss = seconds - 3600 * hh - 60 * mm;
  const auto two = [](long long n) { return QString::asprintf("%.2lld", n); };
  if (hh <= 0) return two(mm) + QLatin1Char(':') + two(ss);
  return two(hh) + QLatin1Char(':') + two(mm) + QLatin1Char(':') + two(ss);
}

long long WholeSeconds(const QVariant& value) {
  if (value.isNull()) return 0;
  // A text that is no number reads as 0.
  return static_cast<long long>(std::nearbyint(value.toString().toDouble()));
}

// llround rounds halves away from zero before the thousands separators are added.
QString CountText(double value) { return QLocale().toString(static_cast<long long>(std::llround(value))); }

QString SizeText(double value) { return QLocale().toString(value, 'f', 2); }

QString NameText(const QVariant& value) {
  if (value.isNull()) return QStringLiteral("N/A");
  const QString text = value.toString();
  return text.isEmpty() ? QStringLiteral("<>") : text;
}

}  // namespace kvt
