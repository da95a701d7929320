// Helpers of the demo tests: a reference screen that paints the pixel sets each drawing
// call is documented to cover (not how the library draws them), a comparison of pictures
// that names the first differences, and a host that records the screen at key waits and
// at chosen machine times and presses keys.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "lumarc/text.h"
#include "platform/pc/machine.h"
#include "platform/pc/video_data.h"

namespace demo_test {

using platform::Byte;
using Picture = std::vector<Byte>;  // the 64000 bytes of the screen

inline Picture ScreenOf(const platform::Machine& machine) {
  const Byte* video = machine.video_window();
  return Picture(video, video + platform::kScreenBytes);
}

// A screen that follows the documented pixel sets. Pixels off the screen are dropped.
class Reference {
 public:
  explicit Reference(bool bios = false) : bios_(bios), pixels_(platform::kScreenBytes, 0) {}
  explicit Reference(Picture start, bool bios = false) : bios_(bios), pixels_(std::move(start)) {}

  const Picture& picture() const { return pixels_; }
  Byte at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * 320 + x)]; }

  void Set(int x, int y, int colour) {
    if (x < 0 || x > 319 || y < 0 || y > 199) return;
    pixels_[static_cast<std::size_t>(y * 320 + x)] = static_cast<Byte>(colour & 0xFF);
  }
  // Every pixel of columns x1..x2 and rows y1..y2.
  void Rect(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Set(x, y, colour);
  }
  // HLine(x, y, len): row y, columns x to x + len.
  void Row(int x, int y, int len, int colour) { Rect(x, y, x + len, y, colour); }
  void Border(int x1, int y1, int x2, int y2, int colour) {
    Rect(x1, y1, x2, y1, colour);
    Rect(x1, y2, x2, y2, colour);
    Rect(x1, y1, x1, y2, colour);
    Rect(x2, y1, x2, y2, colour);
  }
  // FillBox and ShadeColumns leave row y2 out when drawing directly.
  int BoxBottom(int y2) const { return bios_ ? y2 : y2 - 1; }
  void FillBox(int x1, int y1, int x2, int y2, int colour) { Rect(x1, y1, x2, BoxBottom(y2), colour); }
  void ShadeColumns(int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x) Rect(x, y1, x, BoxBottom(y2), colour + (x - x1));
  }
  void ShadeRows(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y) Rect(x1, y, x2, y, colour + (y - y1));
  }
  // Squares of radius 0..count about (cx, cy), each in colour_of(r), in the given order.
  template <typename ColourOf>
  void Squares(int cx, int cy, int count, bool growing, ColourOf colour_of) {
    for (int n = 0; n <= count; ++n) {
      int r = growing ? n : count - n;
      Border(cx - r, cy - r, cx + r, cy + r, colour_of(r));
    }
  }
  // A BIOS character: its whole 8x8 cell, set bits in the colour and the rest in 0.
  void Cell(int row, int column, Byte ch, int colour) {
    const platform::Glyph8x8& glyph = platform::kFont8x8[ch];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        Set(8 * column + x, 8 * row + y, (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0);
  }
  // What the melt's sweep leaves: the non-zero pixels of columns 150 to 153, rows 50 to 96,
  // raised by 2, 4, 6 and 8.
  void SweepTrace() {
    for (int y = 50; y <= 96; ++y)
      for (int x = 150; x <= 153; ++x)
        if (at(x, y) != 0) Set(x, y, at(x, y) + 2 * (x - 149));
  }
  void CellText(int row, int column, int colour, std::string_view text) {
    for (char ch : text) Cell(row, column++, static_cast<Byte>(ch), colour);
  }
  // Text in the 5x8 font with its pen at (x, y): a glyph covers pen+1..pen+8 across and
  // y+1..y+8 down and moves the pen by 7; a character without one moves it by 3.
  void FontText(int x, int y, int colour, std::string_view text) {
    for (char ch : text) {
      const lumarc::Glyph* glyph = nullptr;
      if (ch >= 'a' && ch <= 'z') glyph = &lumarc::LowerGlyphs[static_cast<std::size_t>(ch - 'a')];
      if (ch >= 'A' && ch <= 'Z') glyph = &lumarc::UpperGlyphs[static_cast<std::size_t>(ch - 'A')];
      if (ch >= '0' && ch <= '9') glyph = &lumarc::DigitGlyphs[static_cast<std::size_t>(ch - '0')];
      if (ch == '@') glyph = &lumarc::DigitGlyphs[10];
      if (!glyph) {
        x += 3;
        continue;
      }
      for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
          if ((*glyph)[static_cast<std::size_t>(r - 1)] & (0x100 >> c)) Set(x + c, y + r, colour);
      x += 7;
    }
  }

 private:
  bool bios_;
  Picture pixels_;
};

// The disc's stripes, top to bottom: HLine(x, y, len) of stripe k in colour base + k.
struct StripeRow {
  int x, y, len;
};
inline constexpr StripeRow kStripes[16] = {
    {60, 50, 7},  {58, 51, 11}, {56, 52, 15}, {54, 54, 19}, {52, 56, 23}, {50, 59, 27},
    {49, 62, 29}, {48, 66, 31}, {48, 72, 31}, {49, 76, 29}, {50, 79, 27}, {52, 82, 23},
    {54, 84, 19}, {56, 86, 15}, {58, 87, 11}, {60, 88, 7}};

// The logo after the first `window_rows` rows of its window, its text (when `text`) and the
// first `stripes` of the 64 stripes of its four ripples, whose bases are 54, 32, 54, 32.
inline Picture LogoPicture(int window_rows = 23, bool text = true, int stripes = 64) {
  Reference screen;
  for (int y = 57; y <= 79; ++y) screen.Rect(0, y, 319, y, y - 25);
  for (int y = 57; y < 57 + window_rows; ++y) screen.Rect(45, y, 153, y, 0);
  if (text) {
    screen.CellText(7, 10, 32, " Orvy    ");
    screen.CellText(8, 10, 33, " Quex    ");
    screen.CellText(9, 10, 34, " Software");
    screen.CellText(10, 10, 35, "Solutions");
    screen.CellText(11, 9, 34, "of Karvost");
  }
  for (int n = 0; n < stripes; ++n) {
    const StripeRow& stripe = kStripes[n % 16];
    const int base = (n / 16) % 2 == 0 ? 54 : 32;
    screen.Row(stripe.x, stripe.y, stripe.len, base + n % 16);
  }
  return screen.picture();
}

// Equal pictures, or the number of differing pixels and the first few of them.
inline ::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  std::ostringstream first;
  int differing = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (++differing <= 8)
      first << " (" << i % 320 << "," << i / 320 << "): " << int{actual[i]} << " not " << int{expected[i]} << ";";
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first:" << first.str();
}

// The dots, clusters and cells only blank pixels, all of them within x 43-153, y 48-96
// (cluster points span x 45-152, y 50-95; cells x 48-151, y 48-95), and 600 cells leave at
// least one whole cell blank whatever the seed.
inline void ExpectRandomPhases(const Picture& before, const Picture& after) {
  int outside = 0;
  int not_blank = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto i = static_cast<std::size_t>(y * 320 + x);
      if (before[i] == after[i]) continue;
      if (after[i] != 0) ++not_blank;
      if (x < 43 || x > 153 || y < 48 || y > 96) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(not_blank, 0);
  bool blank_cell = false;
  for (int row = 6; row <= 11 && !blank_cell; ++row) {
    for (int column = 6; column <= 18 && !blank_cell; ++column) {
      bool all = true;
      for (int y = 8 * row; y < 8 * row + 8; ++y)
        for (int x = 8 * column; x < 8 * column + 8; ++x) all = all && after[static_cast<std::size_t>(y * 320 + x)] == 0;
      blank_cell = all;
    }
  }
  EXPECT_TRUE(blank_cell);
}

inline constexpr std::uint64_t kMs = 1'000'000;
inline constexpr std::uint64_t kUs = 1'000;

struct Shot {
  std::uint64_t at_ns = 0;
  Picture screen;
};

// Records the screen at every key wait and presses a key there; captures the screen at the
// first clock event at or after each sample time (drawing is instant between pauses, so
// that is the screen as it stood at the sample time); presses keys at given times.
class RecordingHost final : public platform::Host {
 public:
  struct TimedKey {
    std::uint64_t at_ns;
    platform::KeyStroke key;
  };

  std::vector<std::uint64_t> sample_at;  // set before the host is attached
  std::vector<TimedKey> timed_keys;      // likewise
  bool press_at_wait = true;
  std::uint64_t stray_after_wait_ns = 0;  // non-zero: one more key this long after each wait

  std::vector<Shot> waits;
  std::vector<Shot> samples;
  std::vector<int> mode_sets_at_wait;  // mode switches in the machine's interrupt log so far

  static int ModeSets(const platform::Machine& machine) {
    int count = 0;
    for (const platform::InterruptCall& call : machine.interrupt_log())
      if (call.number == 0x10 && call.in.ah() == 0x00) ++count;
    return count;
  }

  void on_key_wait(platform::Machine& machine) override {
    waits.push_back({machine.now_ns(), ScreenOf(machine)});
    mode_sets_at_wait.push_back(ModeSets(machine));
    if (press_at_wait) machine.press_key(kSpace);
    if (stray_after_wait_ns != 0) timed_keys.push_back({machine.now_ns() + stray_after_wait_ns, kLetterX});
  }

  std::uint64_t on_time(platform::Machine& machine) override {
    const std::uint64_t now = machine.now_ns();
    std::uint64_t next = platform::kNever;
    for (std::size_t i = next_sample_; i < sample_at.size(); ++i) {
      if (sample_at[i] > now) {
        next = sample_at[i];
        break;
      }
      samples.push_back({now, ScreenOf(machine)});
      next_sample_ = i + 1;
    }
    for (auto it = timed_keys.begin(); it != timed_keys.end();) {
      if (it->at_ns <= now) {
        machine.press_key(it->key);
        it = timed_keys.erase(it);
      } else {
        next = std::min(next, it->at_ns);
        ++it;
      }
    }
    return next;
  }

  static constexpr platform::KeyStroke kSpace{0x20, 0x39};
  static constexpr platform::KeyStroke kLetterX{'x', 0x2D};
  static constexpr platform::KeyStroke kEnter{13, 0x1C};
  static constexpr platform::KeyStroke kF1{0, 0x3B};

 private:
  std::size_t next_sample_ = 0;
};

}  // namespace demo_test
