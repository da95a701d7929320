// The interrupt dispatch: any interrupt number with arbitrary registers, from any start
// mode, with or without a mouse driver, at any pace. Each call is held to what its service
// does: which registers come back changed, which state it touches, and exactly the time
// it costs; a number without a handler changes nothing at all.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/runtime.h"

namespace {

using platform::Byte;
using platform::Machine;
using platform::Registers;
using platform::Word;
__extension__ using Wide = unsigned __int128;

constexpr Byte kMode13h = 0x13;
constexpr int kMaxCalls = 64;
// Character cells that one input may write through service 09h (64 pixels each).
constexpr std::uint64_t kCellBudget = 1u << 14;

bool KnownMode(Byte mode) { return mode <= 3 || mode == 7 || mode == 0x10 || mode == 0x12 || mode == kMode13h; }

struct State {
  std::array<Byte, platform::kVideoWindowBytes> window;
  platform::Palette palette;
  Byte mode;
  std::array<Machine::Cursor, 8> cursors;
  bool pointer_shown;
  std::uint64_t now;
};

State Capture(const Machine& machine) {
  State state{};
  std::copy_n(machine.video_window(), state.window.size(), state.window.begin());
  state.palette = machine.palette();
  state.mode = machine.video_mode();
  for (Byte page = 0; page < 8; ++page) state.cursors[page] = machine.cursor(page);
  state.pointer_shown = machine.mouse_pointer_shown();
  state.now = machine.now_ns();
  return state;
}

bool SameCursors(const std::array<Machine::Cursor, 8>& a, const std::array<Machine::Cursor, 8>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const Machine::Cursor& x, const Machine::Cursor& y) {
    return x.row == y.row && x.column == y.column;
  });
}

const platform::PaceProfile& PaceOf(Byte choice) {
  static const std::array<const platform::PaceProfile*, 4> profiles{&platform::kSpeedMax, &platform::kSpeed286,
                                                                    &platform::kSpeed386, &platform::kSpeed486};
  return *profiles[choice % profiles.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  platform::MachineConfig config;
  config.initial_video_mode = input.ConsumeIntegral<Byte>();
  config.mouse_driver = input.ConsumeBool();
  config.mouse_buttons = input.ConsumeIntegral<Word>();
  config.pace = PaceOf(input.ConsumeIntegral<Byte>());
  Machine machine(config);
  platform::MachineScope scope(machine);
  const platform::PaceProfile& pace = machine.config().pace;

  long long cursor_level = -1;  // the mouse driver's, after its reset
  std::uint64_t cells = kCellBudget;
  for (int n = 0; n < kMaxCalls && input.remaining_bytes() > 0; ++n) {
    const Byte number = input.ConsumeIntegral<Byte>();
    Registers in;
    for (Word* reg : {&in.ax, &in.bx, &in.cx, &in.dx, &in.bp, &in.si, &in.di, &in.ds, &in.es, &in.flags})
      *reg = input.ConsumeIntegral<Word>();
    const bool video = number == 0x10;
    if (video && in.ah() == 0x09) {
      if (in.cx > cells) continue;
      cells -= in.cx;
    }

    const State before = Capture(machine);
    State expected = before;
    Registers out = in;
    Registers expected_out = in;
    Wide cost = 0;
    bool exact_window = true;
    platform::Intr(number, out);

    const bool mode13 = before.mode == kMode13h;
    const std::uint32_t pixel = (std::uint32_t{in.dx} * 320 + in.cx) & 0xFFFFu;
    if (video) {
      switch (in.ah()) {
        case 0x00: {
          cost = pace.bios_set_mode_ns;
          const Byte mode = in.al() & 0x7Fu;
          if (KnownMode(mode)) {
            expected.mode = mode;
            expected.palette = platform::kDefaultPalette;
            expected.cursors = {};
            if (mode >= 0x10 && (in.al() & 0x80u) == 0) expected.window.fill(0);
          }
          break;
        }
        case 0x02:
          cost = pace.bios_other_ns;
          expected.cursors[in.bh() & 7u] = Machine::Cursor{in.dh(), in.dl()};
          break;
        case 0x09:
          cost = Wide{pace.bios_write_char_ns} * in.cx;
          exact_window = !mode13 || in.cx == 0;
          break;
        case 0x0C:
          cost = pace.bios_write_pixel_ns;
          if (mode13) expected.window[pixel] = in.al();
          break;
        case 0x0D:
          cost = pace.bios_write_pixel_ns;
          if (mode13) expected_out.set_al(before.window[pixel]);
          break;
        case 0x0F:
          cost = pace.bios_other_ns;
          expected_out.set_al(before.mode);
          expected_out.set_ah(before.mode == 0 || before.mode == 1 || mode13 ? 40 : 80);
          expected_out.set_bh(0);
          break;
        default:
          break;
      }
    } else if (number == 0x33 && config.mouse_driver) {
      switch (in.ax) {
        case 0x0000:
          expected_out.ax = 0xFFFF;
          expected_out.bx = config.mouse_buttons;
          cursor_level = -1;
          break;
        case 0x0001:
          cursor_level = std::min(cursor_level + 1, 0ll);
          break;
        case 0x0002:
          --cursor_level;
          break;
        default:
          break;
      }
      expected.pointer_shown = cursor_level >= 0;
    }
    expected.now = static_cast<std::uint64_t>(Wide{before.now} + cost);
    FUZZ_CHECK(Wide{before.now} + cost == Wide{expected.now});

    const State after = Capture(machine);
    FUZZ_CHECK(out == expected_out);
    FUZZ_CHECK(after.mode == expected.mode);
    FUZZ_CHECK(after.palette == expected.palette);
    FUZZ_CHECK(SameCursors(after.cursors, expected.cursors));
    FUZZ_CHECK(after.pointer_shown == expected.pointer_shown);
    FUZZ_CHECK(after.now == expected.now);
    if (exact_window) {
      FUZZ_CHECK(after.window == expected.window);
    } else {
      // Characters in mode 13h: the colour where the glyph is set, 0 elsewhere.
      for (std::size_t i = 0; i < after.window.size(); ++i)
        FUZZ_CHECK(after.window[i] == before.window[i] || after.window[i] == in.bl() || after.window[i] == 0);
    }
  }
  return 0;
}
