/*
 * Joins the stored value texts with commas, first reserving their summed lengths plus one byte per
 * text for the separators.
 */
#include "core/sql_post_strings.h"

namespace kvt {

std::string TSQLPostStrings::JoinedText() const {
  std::string out;
  AppendJoinedTo(out);
  return out;
}

void TSQLPostStrings::AppendJoinedTo(std::string& out) const {
  out.reserve(out.size() + TotalLength + items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += items_[i];
  }
}

}  // namespace kvt
