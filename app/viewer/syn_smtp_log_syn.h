#pragma once

#include "app/wizard/syn_scanner_lexer.h"

namespace kvt {

// Colours a mail server log: protocol commands and events, with MAIL FROM and RCPT TO followed
// across lines by the line state.
class TSynSMTPLogSyn : public TSynScannerLexer {
 public:
  explicit TSynSMTPLogSyn(QObject* parent = nullptr) : TSynScannerLexer(SMTPLogTables(), parent) {}
  const char* language() const override { return "SMTP log"; }
  // Indices 0 to 5 only: this highlighter names no number attribute.
  int DefaultAttribute(int index) const override {
    return index >= 0 && index < 6 ? TSynScannerLexer::DefaultAttribute(index) : -1;
  }
};

}  // namespace kvt
