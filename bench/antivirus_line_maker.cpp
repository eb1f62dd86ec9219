/*
 * Builds one random antivirus log line into the caller's string from the mail pools. Each draw
 * advances the shared TRandom, so the order of calls fixes the bytes.
 */
#include "bench/antivirus_line_maker.h"

#include "bench/session_script.h"

namespace kvt {

bool TAntiVirusLineMaker::Make(std::string& text) {
  text.clear();
  // About one call in a hundred gives a database update note with no file or addresses. It returns
  // true to mark a line of the server itself.
  if (random_.Chance(0.01)) {
    text.append("Virus database 'daily.cvd' updated, version ")
        .append(std::to_string(random_.Between(3000, 3999)));
    return true;
  }
  const std::string& file = random_.Pick(TMailPools::AttachmentNames());
  // This one draw picks both the opening words and the parenthesis after the file, so they always
  // match: below 0.03 a virus, up to 0.045 an encrypted archive, up to 0.05 nesting too deep,
  // otherwise a clean file.
  const double kind = random_.Unit();
  if (kind < 0.03)
    text.append("Virus '").append(random_.PickSkewed(TMailPools::VirusNames())).append("' found in '");
  else if (kind < 0.045)
    text.append("Could not scan '");
  else if (kind < 0.05)
    text.append("Scan error in '");
  else
    text.append(random_.Chance(0.05) ? "no virus found in '" : "No virus found in '");
  text.append(file);
  if (kind >= 0.03 && kind < 0.045)
    text.append("' (encrypted archive), ");
  else if (kind >= 0.045 && kind < 0.05)
    text.append("' (archive nested too deep), ");
  else
    text.append("', ");
  AppendHex(text, std::uint32_t(random_.Next() >> 32), 8);
  text.append(" '<");
  // About 3 lines in 100 get an empty sender, written as '<>'.
  if (!random_.Chance(0.03))
    text.append(random_.Chance(0.7) ? random_.PickSkewed(pools_.remoteAddresses)
                                    : random_.PickSkewed(pools_.localAddresses));
  text.append(">' '<").append(random_.PickSkewed(pools_.localAddresses)).append(">'");
  return false;
}

}  // namespace kvt
