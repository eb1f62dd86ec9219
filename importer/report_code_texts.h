#pragma once

#include <QString>

namespace kvt {

// The words the statistics report shows for result codes (the desktop application has its own).
// Codes are compared exactly, case included; anything unknown reads "OK".
QString SMTPResultText(const QString& code);
// "PASS" reads "Wrong password", anything else "OK".
QString POP3ResultText(const QString& code);

}  // namespace kvt
