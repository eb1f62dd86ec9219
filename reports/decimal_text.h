#pragma once

#include <QString>
#include <QVariant>

namespace kvt {

// Numbers of report results written from their decimal value, not from the nearest double: an
// engine's DECIMAL arrives as text (4392.6650) and SQLite's REAL as a double (4392.665 is
// stored as 4392.66499...), and both must show 4392.67. Any thread.

// The value rounded to `decimals` places, halves away from zero, as plain text with "."
// ("-12.35"); "" for NULL or a value that is no number.
QString RoundedDecimal(const QVariant& value, int decimals);
// The same with the default locale's group and decimal separators ("##,##0.00" style).
QString LocaleDecimal(const QVariant& value, int decimals);
// The value rounded to a whole number (as RoundedDecimal with no decimals); 0 for NULL.
long long WholeNumber(const QVariant& value);
// A plain decimal text ("-1234.5") with the default locale's separators.
QString LocaleNumberText(const QString& plain);

// Sizes are whole bytes, and a kB value of a result is its bytes divided by 1024 and rounded to
// four decimals at most (off by 0.05 bytes at worst), so its bytes can be recovered exactly.
long long BytesOfKilobytes(const QVariant& kilobytes);
// bytes / unit as an exact decimal rounded to `decimals` places (halves away from zero).
QString BytesAsUnits(long long bytes, long long unit, int decimals);

}  // namespace kvt
