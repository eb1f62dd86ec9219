#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kvt {

// True for the truth words of the system's key=value files: "YES", "1", "TRUE", "Y", "SI", "S"
// in any case; anything else is false.
bool IsTrueWord(std::string_view value);

// Stands in for the mail server's automation object "OrlixCOM.APIObject": its settings are the
// key=value lines of "orlixapi.cfg" in the data folder (";" starts a comment, keys in any case).
class OrlixApi {
 public:
  static constexpr const char* kFileName = "orlixapi.cfg";

  // folder: where orlixapi.cfg lives (the data folder). Throws TError
  // "Mail server automation object \"OrlixCOM.APIObject\" is not available." without the file.
  explicit OrlixApi(const std::string& folder);

  // The setting's value; empty when the server has no such setting.
  std::string GetProperty(const std::string& name) const;
  // The local domains, separated by ";" (the setting DomainList).
  std::string GetDomainList() const;

 private:
  std::map<std::string, std::string> properties_;  // keys upper-cased
};

}  // namespace kvt
