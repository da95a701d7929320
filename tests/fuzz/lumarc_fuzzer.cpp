// Every Lumarc operation with arbitrary 16-bit arguments, on both pixel paths, from any
// video mode the PC may start in. Whatever the arguments, an operation writes only the
// 64 KiB window (the BIOS path only in mode 13h), and leaves the palette, the mode and the
// cursors as they were (but for the operations whose work they are). The primitives are
// also held to a reference of exactly which bytes they write.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "machine_state.h"
#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

using platform::Byte;
using platform::Machine;
using platform::Word;

constexpr Byte kMode13h = 0x13;
constexpr int kMaxOperations = 6;
// Pixels that one input may draw: the operations cost what their arguments ask for (a
// 65535-pixel square is 4 * 131071 pixels), so larger work is skipped, not clipped. A
// whole screen fits, on either pixel path.
constexpr std::uint64_t kPixelBudget = 1u << 18;
constexpr std::uint64_t kBiosPixelWeight = 4;  // a pixel through the BIOS is a whole call

using State = fuzz::MachineState;
using fuzz::Capture;
using fuzz::SameCursors;

Word Sum(Word a, Word b) { return static_cast<Word>(a + b); }
Word Difference(Word a, Word b) { return static_cast<Word>(a - b); }
// Passes of a loop from first to last inclusive: none when first > last.
std::uint64_t Passes(Word first, Word last) { return first > last ? 0 : std::uint64_t{last} - first + 1; }

// The bytes that the primitives write, by their documented rules.
struct Reference {
  Byte* window;  // the 64 KiB window
  bool bios;
  bool mode13;

  FUZZ_NO_COVERAGE void bios_plot(Word x, Word y, Word colour) {
    if (mode13) window[(std::uint32_t{y} * 320 + x) & 0xFFFFu] = static_cast<Byte>(colour);
  }
  FUZZ_NO_COVERAGE void plot(Word x, Word y, Word colour) {
    window[(std::uint32_t{y} * 320 + x) & 0xFFFFu] = static_cast<Byte>(colour);
  }
  FUZZ_NO_COVERAGE void hline(Word x, Word y, Word len, Word colour) {
    if (bios) {
      if (x <= Sum(x, len))
        for (std::uint32_t i = x; i <= Sum(x, len); ++i) bios_plot(static_cast<Word>(i), y, colour);
      return;
    }
    const std::uint32_t first = (std::uint32_t{y} * 320 + x) & 0xFFFFu;
    if (first + len > 0xFFFFu) return;  // the run would pass the window's end: nothing
    for (std::uint32_t o = first; o <= first + len; ++o) window[o] = static_cast<Byte>(colour);
  }
  FUZZ_NO_COVERAGE void vline(Word x, Word y, Word len, Word colour) {
    if (bios) {
      if (y <= Sum(y, len))
        for (std::uint32_t j = y; j <= Sum(y, len); ++j) bios_plot(x, static_cast<Word>(j), colour);
      return;
    }
    for (std::uint32_t k = 0; k < len; ++k)
      window[(std::uint32_t{y} * 320 + x + k * 320) & 0xFFFFu] = static_cast<Byte>(colour);
  }
};

enum Operation : int {
  kStart, kSetMode13, kBiosLocate, kBiosWriteChar, kBiosPlot, kPlot, kReadPixel, kHLine, kVLine,
  kOutline, kFillBox, kShadeColumns, kShadeRows, kGrowRising, kGrowFalling, kShrinkRising,
  kShrinkFalling, kShrinkSolid, kSpeckleFill, kBiosWriteText, kDrawText, kOperationCount
};

// The pixels an operation draws at most, weighted for the BIOS path.
std::uint64_t Work(int op, const std::array<Word, 6>& a, std::size_t text_length, bool bios) {
  const std::uint64_t weight = bios ? kBiosPixelWeight : 1;
  const std::uint64_t line = std::uint64_t{a[2]} + 1;
  switch (op) {
    case kHLine:
    case kVLine:
      return line * weight;
    case kOutline:
      return 2 * (std::uint64_t{Difference(a[2], a[0])} + std::uint64_t{Difference(a[3], a[1])} + 2) * weight;
    case kFillBox:
    case kShadeColumns:
      return Passes(a[0], a[2]) * (std::uint64_t{Difference(a[3], a[1])} + 1) * weight;
    case kShadeRows:
      return Passes(a[1], a[3]) * (std::uint64_t{Difference(a[2], a[0])} + 1) * weight;
    case kGrowRising:
    case kGrowFalling:
    case kShrinkRising:
    case kShrinkFalling:
    case kShrinkSolid: {
      const std::uint64_t squares = std::uint64_t{a[2]} + 1;
      return squares * (8 * squares + 4) * weight;
    }
    case kSpeckleFill:
      return (2300 + 1500 * 6 + (100 + Passes(a[0], a[2])) * (std::uint64_t{Difference(a[3], a[1])} + 1)) * weight;
    case kBiosWriteChar:
      return 64 * 255;
    case kBiosWriteText:
    case kDrawText:
      return 64 * std::min<std::uint64_t>(std::max<std::uint64_t>(text_length, 1), 255);
    default:
      return 1;
  }
}

// The window's bytes i * pattern / 256: every input starts from a patterned screen.
FUZZ_NO_COVERAGE void FillWindow(Byte* window, Byte pattern) {
  for (std::size_t i = 0; i < platform::kVideoWindowBytes; ++i) window[i] = static_cast<Byte>(i * pattern >> 8);
}

// Every byte that changed took one of `colours`.
FUZZ_NO_COVERAGE bool OnlyColoursChanged(const Byte* before, const Byte* after, const std::array<Byte, 2>& colours) {
  for (std::size_t i = 0; i < platform::kVideoWindowBytes; ++i)
    if (after[i] != before[i] && after[i] != colours[0] && after[i] != colours[1]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  platform::MachineConfig config;
  config.initial_video_mode = input.ConsumeIntegral<Byte>();
  config.pace = platform::kSpeedMax;
  Machine machine(config);
  platform::MachineScope scope(machine);
  FillWindow(machine.video_window(), input.ConsumeIntegral<Byte>());
  lumarc::UseBios = input.ConsumeIntegral<Byte>();

  std::uint64_t budget = kPixelBudget;
  for (int n = 0; n < kMaxOperations && input.remaining_bytes() > 0; ++n) {
    const int op = input.ConsumeIntegralInRange<int>(0, kOperationCount - 1);
    std::array<Word, 6> a{};
    for (Word& arg : a) arg = input.ConsumeIntegral<Word>();
    const std::string text = op == kBiosWriteText || op == kDrawText ? input.ConsumeRandomLengthString(300) : "";
    const bool bios = lumarc::UseBios != 0;
    const std::uint64_t work = Work(op, a, text.size(), bios);
    if (work > budget) continue;
    budget -= work;

    const State before = Capture(machine);
    const bool mode13 = before.mode == kMode13h;
    State expected = before;
    Reference reference{expected.window.data(), bios, mode13};
    bool exact_window = true;    // the reference knows every byte written
    bool through_bios = false;   // draws only through the BIOS: nothing unless in mode 13h
    std::array<Byte, 2> colours{static_cast<Byte>(a[4]), static_cast<Byte>(a[4])};  // what it may write

    const auto b = [&](int i) { return static_cast<Byte>(a[static_cast<std::size_t>(i)]); };
    switch (op) {
      case kStart:
        lumarc::Start();
        FUZZ_CHECK(lumarc::UseBios == 0);
        break;
      case kSetMode13:
        lumarc::SetMode13();
        expected.mode = kMode13h;
        expected.palette = platform::kDefaultPalette;
        expected.cursors = {};
        expected.window.fill(0);
        break;
      case kBiosLocate:
        lumarc::BiosLocate(b(0), b(1));
        expected.cursors[0] = Machine::Cursor{b(0), b(1)};
        break;
      case kBiosWriteChar:
        lumarc::BiosWriteChar(b(0), b(1), b(2), b(3));
        exact_window = false;
        through_bios = true;
        colours = {b(1), 0};
        break;
      case kBiosPlot:
        lumarc::BiosPlot(a[0], a[1], a[2]);
        reference.bios_plot(a[0], a[1], a[2]);
        break;
      case kPlot:
        lumarc::Plot(a[0], a[1], a[2]);
        reference.plot(a[0], a[1], a[2]);
        break;
      case kReadPixel: {
        Word pixel = a[2];
        lumarc::ReadPixel(a[0], a[1], pixel);
        FUZZ_CHECK(pixel == before.window[lumarc::PixelOffset(a[0], a[1])]);
        break;
      }
      case kHLine:
        lumarc::HLine(a[0], a[1], a[2], a[3]);
        reference.hline(a[0], a[1], a[2], a[3]);
        break;
      case kVLine:
        lumarc::VLine(a[0], a[1], a[2], a[3]);
        reference.vline(a[0], a[1], a[2], a[3]);
        break;
      case kOutline:
        lumarc::Outline(a[0], a[1], a[2], a[3], a[4]);
        reference.hline(a[0], a[1], Difference(a[2], a[0]), a[4]);
        reference.vline(a[2], a[1], Difference(a[3], a[1]), a[4]);
        reference.hline(a[0], a[3], Difference(a[2], a[0]), a[4]);
        reference.vline(a[0], a[1], Difference(a[3], a[1]), a[4]);
        break;
      case kFillBox:
        lumarc::FillBox(a[0], a[1], a[2], a[3], a[4]);
        if (a[0] <= a[2])
          for (std::uint32_t x = a[0]; x <= a[2]; ++x)
            reference.vline(static_cast<Word>(x), a[1], Difference(a[3], a[1]), a[4]);
        break;
      case kShadeColumns:
        lumarc::ShadeColumns(a[0], a[1], a[2], a[3], a[4], a[5]);
        exact_window = false;
        break;
      case kShadeRows:
        lumarc::ShadeRows(a[0], a[1], a[2], a[3], a[4], a[5]);
        exact_window = false;
        break;
      case kGrowRising:
        lumarc::GrowSquaresRising(a[0], a[1], a[2], a[4]);
        exact_window = false;
        break;
      case kGrowFalling:
        lumarc::GrowSquaresFalling(a[0], a[1], a[2], a[4]);
        exact_window = false;
        break;
      case kShrinkRising:
        lumarc::ShrinkSquaresRising(a[0], a[1], a[2], a[4]);
        exact_window = false;
        break;
      case kShrinkFalling:
        lumarc::ShrinkSquaresFalling(a[0], a[1], a[2], a[4]);
        exact_window = false;
        break;
      case kShrinkSolid:
        lumarc::ShrinkSquaresSolid(a[0], a[1], a[2], a[4]);
        exact_window = false;
        break;
      case kSpeckleFill:
        lumarc::SpeckleFill(a[0], a[1], a[2], a[3], a[4]);
        exact_window = false;
        break;
      case kBiosWriteText: {
        lumarc::BiosWriteText(b(0), a[1], b(2), b(3), text);
        exact_window = false;
        through_bios = true;
        colours = {b(2), 0};
        const std::size_t counted = std::min<std::size_t>(text.size(), 255);
        if (counted > 0) expected.cursors[0] = Machine::Cursor{b(0), static_cast<Byte>(a[1] + counted - 1)};
        break;
      }
      case kDrawText:
        lumarc::DrawText(a[0], a[1], a[4], text);
        exact_window = false;
        break;
      default:
        break;
    }

    const State after = Capture(machine);
    FUZZ_CHECK(after.mode == expected.mode);
    FUZZ_CHECK(after.palette == expected.palette);
    FUZZ_CHECK(SameCursors(after.cursors, expected.cursors));
    FUZZ_CHECK(after.graphics_open == before.graphics_open);
    FUZZ_CHECK(after.now >= before.now);
    FUZZ_CHECK(machine.config().model_byte == config.model_byte);
    FUZZ_CHECK(machine.config().initial_video_mode == config.initial_video_mode);
    if (exact_window) {
      FUZZ_CHECK(after.window == expected.window);
    } else if ((through_bios || bios) && !mode13 && op != kDrawText) {
      FUZZ_CHECK(after.window == before.window);
    } else if (op == kFillBox || op == kShrinkSolid || op == kSpeckleFill || op == kDrawText || through_bios) {
      // A byte that changed took a colour that the operation draws in.
      FUZZ_CHECK(OnlyColoursChanged(before.window.data(), after.window.data(), colours));
    }
  }
  lumarc::UseBios = 0;
  return 0;
}
