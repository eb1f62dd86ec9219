// Invariants of a fuzz target (parser_fuzzer.cpp) and of the regression test: the highlighters' scanner (the wizard's configuration editor and the log
// viewer's SMTP highlighting), which is given every line an editor shows.
// For both tables, each line of the input (split at LF, the line state handed on as the editors
// do) is cut into tokens that cover it exactly: the first starts at 0, each starts where the one
// before ended, none is empty, and the last ends at the end of the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/wizard/syn_scanner.h"
#include "fuzz/parser_checks.h"
#include "fuzz/parser_invariants.h"

namespace {

using kvt::fuzz::Fail;

void CheckLines(const kvt::TSynScannerTables& tables, std::string_view text, const char* which) {
  kvt::TSynScanner scanner(tables);
  scanner.ResetRange();
  int lineNo = 0;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    scanner.SetLine(line, lineNo);
    std::size_t covered = 0;
    while (!scanner.GetEol()) {
      const std::string_view token = scanner.GetToken();
      if (std::size_t(scanner.GetTokenPos()) != covered || token.empty() || covered + token.size() > line.size())
        Fail(std::string(which) + ": line " + std::to_string(lineNo) + " (" + std::string(line) + "): token at " +
             std::to_string(scanner.GetTokenPos()) + " of " + std::to_string(token.size()) + " bytes after " +
             std::to_string(covered) + " covered");
      covered += token.size();
      scanner.Next();
    }
    if (covered != line.size())
      Fail(std::string(which) + ": line " + std::to_string(lineNo) + " (" + std::string(line) + "): " +
           std::to_string(covered) + " of " + std::to_string(line.size()) + " bytes in tokens");
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++lineNo;
  }
}

}  // namespace

namespace kvt::fuzz {

void CheckSynScanner(std::string_view bytes) {
  CheckLines(kvt::KVTIMPConfigTables(), bytes, "configuration");
  CheckLines(kvt::SMTPLogTables(), bytes, "SMTP log");
}

}  // namespace kvt::fuzz
