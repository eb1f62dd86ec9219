#pragma once

#include <QString>
#include <QVariant>

namespace kvt {

// The time slot of the global statistics.
enum class TGroupBy { Hour, Day, Week, Month };

// "hour", "day", "week", "month" (the group-by list and kvtreport's --group-by); nullopt-like
// false for another word.
QString GroupByName(TGroupBy groupBy);
bool GroupByFromName(const QString& name, TGroupBy& groupBy);

// The text of a slot value (any thread):
// hour: "yyyy-mm-dd hh:nn:ss" of a date-time (MSSQLServer), a day number counted from
//       30 December 1899 with the hour as a fraction (MySQL, MSAccess, SQLite; rounded to the
//       whole hour, since MySQL's division keeps four decimals), or a "yyyy-mm-dd hh:nn:ss" text;
// day:  "yyyy-mm-dd";
// week: "yyyy-Www" of the key yyyyww; month: "yyyy-mm" of the key yyyymm.
// "" for NULL.
QString SlotText(TGroupBy groupBy, const QVariant& value);

// Seconds as "hh:mm:ss", or "mm:ss" without hours ("%.2d" parts, minutes cut off, not rounded):
// 59 -> "00:59", 3600 -> "01:00:00".
QString DurationText(long long seconds);
// A duration value as whole seconds: fractions rounded to the nearest second, a half to the even
// neighbour (90.5 -> 90, 91.5 -> 92); NULL is 0.
long long WholeSeconds(const QVariant& value);
// "##,##0" and "##,##0.00" in the default locale (thousands separators, rounded).
QString CountText(double value);
QString SizeText(double value);
// Domain and account keys: "N/A" for NULL, "<>" for an empty text, else the text.
QString NameText(const QVariant& value);

}  // namespace kvt
