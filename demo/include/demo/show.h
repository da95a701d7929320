// The show: the scenes that the demo plays between its start-up and its shutdown.
#pragma once

#include <string_view>

namespace demo {

// The caption under the logo, in the 5x8 font: "@" and a year, then a second line.
extern const std::string_view CaptionFirstLine;   // 16 characters
extern const std::string_view CaptionSecondLine;  // 18 characters

// The logo, its caption and its melt, then one scene for each group of drawing operations,
// with a key wait after scenes 4 to 12.
void PlayShow();

}  // namespace demo
