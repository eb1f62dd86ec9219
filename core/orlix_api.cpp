/*
 * Reads a key=value settings file once, at construction, into a map with upper-cased keys, and
 * answers lookups from it whatever the case of the name asked for.
 */
#include "core/orlix_api.h"

#include <filesystem>
#include <fstream>

#include "core/kvt_error.h"
#include "core/text_helpers.h"

namespace kvt {

bool IsTrueWord(std::string_view value) {
  const std::string word = UpperCase(value);
  return word == "YES" || word == "1" || word == "TRUE" || word == "Y" || word == "SI" || word == "S";
}

OrlixApi::OrlixApi(const std::string& folder) {
  std::ifstream in(std::filesystem::path(folder) / kFileName, std::ios::binary);
  if (!in) throw TError("Mail server automation object \"OrlixCOM.APIObject\" is not available.");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = Trim(line);  // also drops the CR of CR LF lines
    const std::size_t equals = text.find('=');
    // Blank lines, ';' comments and lines without '=' are skipped; the split is at the first '=',
    // so a value may itself contain '='.
    if (text.empty() || text.front() == ';' || equals == std::string_view::npos) continue;
    // A key given twice keeps its last value.
    properties_[UpperCase(Trim(text.substr(0, equals)))] = std::string(Trim(text.substr(equals + 1)));
  }
}

std::string OrlixApi::GetProperty(const std::string& name) const {
  const auto it = properties_.find(UpperCase(name));
  return it == properties_.end() ? std::string() : it->second;
}

std::string OrlixApi::GetDomainList() const { return GetProperty("DomainList"); }

}  // namespace kvt
