#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

// What must hold for any input of the parsers that read files and texts written by users,
// administrators and other programs. Each check throws TInvariantBroken (parser_checks.h) with
// what did not hold. The fuzz targets (parser_fuzzer.cpp) run one each; the regression test runs
// the inputs kept under tests/fixtures/fuzz/<target>/ through them.
namespace kvt::fuzz {

void CheckConnectionString(std::string_view bytes);
void CheckKvtimpConfig(std::string_view bytes);
void CheckReportsXml(std::string_view bytes);
void CheckWizardConfig(std::string_view bytes);
void CheckQueryLists(std::string_view bytes);
void CheckSqlParameters(std::string_view bytes);
void CheckGroups(std::string_view bytes);
void CheckSynScanner(std::string_view bytes);
void CheckTextLines(std::string_view bytes);
void CheckLanguageFile(std::string_view bytes);

// Every password value of a masked connection string, at any depth masking reaches, is "****" or
// empty; a driver's value is a name and is not looked into. Throws TInvariantBroken naming original.
void CheckPasswordsHidden(const QString& masked, const QString& original);

struct TParserTarget {
  const char* name;  // the fuzz target "<name>_fuzzer" and its folder of kept inputs
  void (*check)(std::string_view bytes);
};

const std::vector<TParserTarget>& ParserTargets();

// The check of one target on one input: "" when everything held, else what did not.
std::string BrokenInvariant(const TParserTarget& target, std::string_view bytes);

}  // namespace kvt::fuzz
