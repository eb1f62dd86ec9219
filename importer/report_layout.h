#pragma once

#include <QString>
#include <cstdint>

namespace kvt {

// How a value sits in its report column.
enum TReportAlign : std::uint8_t { raLeft = 0, raRight = 1, raCenter = 2 };

// text in a column of width characters: a longer text becomes width "#" characters, a shorter
// one is padded with blanks (CENTER puts half the missing blanks, rounded down, before it).
QString LayOutText(const QString& text, int width, TReportAlign align);

// value through a number mask: "0" a digit always shown, "#" an optional digit, "," anywhere in
// the integer part switches thousands separators on, "." the decimal point. Other characters
// before the first or after the last of these are copied as they stand. The separators are
// fixed ("," and "."), so a report reads the same on every machine.
QString FormatNumberMask(std::int64_t value, const QString& mask);

// "<", ">" and "&" as entities, so a value from a log cannot become markup in the page.
QString EscapeHtml(const QString& text);

}  // namespace kvt
