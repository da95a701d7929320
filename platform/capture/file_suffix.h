// A file name's suffix, as the command line and the recorders choose formats by it.
#pragma once

#include <cctype>
#include <string_view>

namespace platform {

// Whether `name` ends in `suffix` (given in lower case), in any case.
inline bool EndsWithAnyCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  name.remove_prefix(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != suffix[i]) return false;
  return true;
}

}  // namespace platform
