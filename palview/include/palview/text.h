// A text of bounded length as the viewer's modules keep it: a length byte followed by a
// fixed number of character places.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/types.h"

namespace palview {

template <std::size_t Capacity>
struct BoundedText {
  static_assert(Capacity <= 255, "the length must fit its byte");

  platform::Byte length = 0;
  std::array<char, Capacity> chars{};

  // Takes the first Capacity characters of `text`; the places past the new length keep
  // what they held.
  void assign(std::string_view text) {
    std::size_t count = std::min(text.size(), Capacity);
    std::copy_n(text.begin(), count, chars.begin());
    length = static_cast<platform::Byte>(count);
  }
  // Empties the text: only the length byte is written.
  void clear() { length = 0; }
  std::string_view view() const { return std::string_view(chars.data(), length); }
};

}  // namespace palview
