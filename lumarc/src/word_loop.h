// The library's one loop shape: a 16-bit counter from a first to a last value inclusive,
// the last computed once by the caller, and no pass at all when first > last.
#pragma once

#include "platform/types.h"

namespace lumarc::detail {

// 16-bit sums and differences that wrap as the processor's do.
constexpr platform::Word Plus(platform::Word a, platform::Word b) {
  return static_cast<platform::Word>(a + b);
}
constexpr platform::Word Minus(platform::Word a, platform::Word b) {
  return static_cast<platform::Word>(a - b);
}

// Calls body(i) for i = first, first + 1, ..., last. Safe when last is 65535, where a
// plain `i <= last` on a 16-bit counter would never end.
template <typename Body>
inline void ForUp(platform::Word first, platform::Word last, Body body) {
  if (first > last) return;
  for (platform::Word i = first;; ++i) {
    body(i);
    if (i == last) break;
  }
}

// Calls body(i) for i = first, first - 1, ..., last; no pass when first < last.
template <typename Body>
inline void ForDown(platform::Word first, platform::Word last, Body body) {
  if (first < last) return;
  for (platform::Word i = first;; --i) {
    body(i);
    if (i == last) break;
  }
}

}  // namespace lumarc::detail
