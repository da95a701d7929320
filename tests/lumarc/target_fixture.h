// A fixture for the extension's drawing on each kind of target: a 320x200 surface, the
// screen straight into video memory, and the screen through the BIOS. Each starts on a
// background of its own colour; a test draws, then compares the target's 320x200 pixels
// with the set it expects drawn, and on the screen checks how the pixels went: the BIOS's
// write-pixel calls (each pixel once, nothing off the screen), or direct writes alone,
// with the hidden bytes past the screen untouched.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lumarc/ext/draw.h"
#include "lumarc/ext/surface.h"
#include "lumarc_fixture.h"

namespace lumarc_test {

enum class On { kSurface, kScreenDirect, kScreenBios };

inline std::string OnName(const ::testing::TestParamInfo<On>& on) {
  switch (on.param) {
    case On::kSurface: return "Surface";
    case On::kScreenDirect: return "ScreenDirect";
    default: return "ScreenBios";
  }
}

constexpr Byte kBackground = 0xEE;

// A pixel of the 320x200 target and its colour.
struct Dot {
  int x = 0;
  int y = 0;
  Byte colour = 0;
  friend auto operator<=>(const Dot&, const Dot&) = default;
};
using Dots = std::set<Dot>;

// Dots of one colour from ASCII art whose top-left character is (x, y): '#' is drawn.
inline Dots Art(int x, int y, const std::vector<std::string>& rows, Byte colour) {
  Dots dots;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == '#') dots.insert(Dot{x + static_cast<int>(c), y + static_cast<int>(r), colour});
  return dots;
}

// The dots of `dots` that lie on the 320x200 target.
inline Dots OnTarget(const Dots& dots) {
  Dots kept;
  for (const Dot& d : dots)
    if (d.x >= 0 && d.y >= 0 && d.x < 320 && d.y < 200) kept.insert(d);
  return kept;
}

class TargetTest : public LumarcTest, public ::testing::WithParamInterface<On> {
 protected:
  TargetTest() : surface_(320, 200, kBackground) {
    lumarc::UseBios = GetParam() == On::kScreenBios ? 1 : 0;
    FillWindow(kBackground);
    Restart();
  }
  ~TargetTest() override { lumarc::UseBios = 0; }

  lumarc::Target target() {
    return GetParam() == On::kSurface ? lumarc::Target(surface_) : lumarc::Target(lumarc::kScreen);
  }
  bool on_screen() const { return GetParam() != On::kSurface; }
  Byte pixel(int x, int y) const {
    return on_screen() ? video()[y * 320 + x] : surface_.at(x, y);
  }

  // The target is the background with exactly `drawn` on it, and the pixels went the
  // target's way. Starts the count of writes and calls anew.
  ::testing::AssertionResult Shows(const Dots& drawn) {
    std::ostringstream wrong;
    int differences = 0;
    std::vector<Byte> want(320 * 200, kBackground);
    for (const Dot& d : drawn) want[static_cast<std::size_t>(d.y * 320 + d.x)] = d.colour;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const Byte expected = want[static_cast<std::size_t>(y * 320 + x)];
        if (pixel(x, y) == expected) continue;
        if (differences++ < 8)
          wrong << "\n  (" << x << ", " << y << "): got " << int{pixel(x, y)} << ", want " << int{expected};
      }
    }
    if (on_screen()) {
      for (int o = 64000; o < 65536; ++o)
        if (video()[o] != kBackground && differences++ < 8) wrong << "\n  hidden byte " << o << " written";
    }
    // The calls that drew: the write-pixel service's. The BIOS font's look-ups (AX=1130h)
    // are part of drawing its text on any target.
    Dots plotted;
    std::size_t plots = 0, others = 0;
    for (const platform::InterruptCall& call : machine().interrupt_log()) {
      if (call.number == 0x10 && call.in.ax == 0x1130) continue;
      if (call.number == 0x10 && call.in.ah() == 0x0C && call.in.bh() == 0) {
        plotted.insert(Dot{call.in.cx, call.in.dx, call.in.al()});
        ++plots;
      } else {
        ++others;
      }
    }
    const std::size_t want_plots = GetParam() == On::kScreenBios ? drawn.size() : 0;
    if (others != 0 || plots != want_plots || (want_plots != 0 && plotted != drawn)) {
      ++differences;
      wrong << "\n  " << plots << " BIOS plots of " << plotted.size() << " pixels and " << others
            << " other calls, want " << want_plots << " plots, each pixel once";
    }
    if (!on_screen() && DirectWrites() != 0) {
      ++differences;
      wrong << "\n  video memory charged for drawing on a surface";
    }
    Restart();
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " differences:" << wrong.str();
  }

  // Puts the background back everywhere, for the next case of a table.
  void Reset() {
    lumarc::Clear(surface_, kBackground);
    FillWindow(kBackground);
    Restart();
  }

  lumarc::Surface surface_;
};

}  // namespace lumarc_test
