#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace kvt {

// Report values as every engine returns them (QDate/QDateTime from servers, 'yyyy-mm-dd' and
// 'hh:nn:ss' texts from SQLite) and their texts in the windows. Any thread.

// The day of a date value; invalid for NULL, empty texts and days not after 30 December 1899.
QDate DateOfValue(const QVariant& value);
QTime TimeOfValue(const QVariant& value);
// "dd/MM/yyyy" and "hh:mm:ss"; "" for a value without date or time.
QString DateValueText(const QVariant& value);
QString TimeValueText(const QVariant& value);
// The decoded stored log of a session (lines joined by CR LF in the store, LF here); "" for an
// empty value; a value that is not a stored log gives the decoder's message in brackets.
QString DecodedLogText(const QVariant& value);

}  // namespace kvt
