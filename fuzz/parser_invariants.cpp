/*
 * Maps each target name to its check, and runs one check, turning a TInvariantBroken into its
 * message.
 */
#include "fuzz/parser_invariants.h"

#include "fuzz/parser_checks.h"

namespace kvt::fuzz {

const std::vector<TParserTarget>& ParserTargets() {
  // Built once; LLVMFuzzerInitialize picks a target by comparing names, and the last match wins.
  static const std::vector<TParserTarget> targets = {
      {"connection_string", CheckConnectionString},
      {"kvtimp_config", CheckKvtimpConfig},
      {"reports_xml", CheckReportsXml},
      {"wizard_config", CheckWizardConfig},
      {"query_lists", CheckQueryLists},
      {"sql_parameters", CheckSqlParameters},
      {"groups", CheckGroups},
      {"syn_scanner", CheckSynScanner},
      {"text_lines", CheckTextLines},
      {"language_file", CheckLanguageFile},
  };
  return targets;
}

std::string BrokenInvariant(const TParserTarget& target, std::string_view bytes) {
  try {
    target.check(bytes);
  } catch (const TInvariantBroken& broken) {
    return broken.what();
  }
  return {};
}

}  // namespace kvt::fuzz
