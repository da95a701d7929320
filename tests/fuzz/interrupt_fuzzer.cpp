// The interrupt dispatch: any interrupt number with arbitrary registers, from any start
// mode, with or without a mouse driver, at any pace. A number without a handler, and the
// mouse's without a driver, change nothing at all; the pixel services change exactly their
// byte or AL and cost exactly their charge; the mouse reset reports the driver; and no
// service touches the registers it has no business with, or turns the clock back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "machine_state.h"
#include "platform/pc/machine.h"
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

using State = fuzz::MachineState;
using fuzz::Capture;
using fuzz::SameCursors;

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
  config.pace = PaceOf(input.ConsumeIntegral<Byte>());
  Machine machine(config);
  platform::MachineScope scope(machine);
  const platform::PaceProfile& pace = machine.config().pace;

  std::uint64_t cells = kCellBudget;
  for (int n = 0; n < kMaxCalls && input.remaining_bytes() > 0; ++n) {
    const Byte number = input.ConsumeIntegral<Byte>();
    Registers in;
    for (Word* reg : {&in.ax, &in.bx, &in.cx, &in.dx, &in.bp, &in.si, &in.di, &in.ds, &in.es, &in.flags})
      *reg = input.ConsumeIntegral<Word>();
    const bool video = number == 0x10;
    const bool keyboard = number == 0x16;
    const bool mouse = number == 0x33 && config.mouse_driver;
    // The BIOS's clock: the timer's interrupt (its tick), the user's tick hook and 1Ah.
    const bool clock = number == 0x08 || number == 0x1A || number == 0x1C;
    // A key read waits for a key, which no one gives here: a program would wait forever.
    const bool reads_a_key = keyboard && (in.ah() == 0x00 || in.ah() == 0x10);
    if (reads_a_key && machine.keys_buffered() == 0) continue;
    const bool writes_characters = video && (in.ah() == 0x09 || in.ah() == 0x0A);
    if (writes_characters) {
      if (in.cx > cells) continue;
      cells -= in.cx;
    }

    const State before = Capture(machine);
    Registers out = in;
    platform::Intr(number, out);
    const State after = Capture(machine);

    // Pointer, index and segment registers are no service's output here, but for the font
    // information's pointer in ES:BP, which lies in the video ROM.
    const bool font_information = video && in.ax == 0x1130;
    FUZZ_CHECK(out.si == in.si && out.di == in.di && out.ds == in.ds);
    if (font_information) {
      FUZZ_CHECK((out.es == in.es && out.bp == in.bp) || out.es == platform::kVideoRomSegment);
    } else {
      FUZZ_CHECK(out.bp == in.bp && out.es == in.es);
    }
    // Only the keyboard's look at the next key reports in the flags: the zero flag.
    const bool looks_at_keys = keyboard && (in.ah() == 0x01 || in.ah() == 0x11);
    FUZZ_CHECK((out.flags & ~(looks_at_keys ? platform::kZeroFlag : 0u)) ==
               (in.flags & ~(looks_at_keys ? platform::kZeroFlag : 0u)));
    FUZZ_CHECK(after.now >= before.now);
    FUZZ_CHECK(after.mode == before.mode || KnownMode(after.mode));  // a mode set enters a known mode

    if (!video && !keyboard && !mouse && !clock) {
      // The vector points at a bare return.
      FUZZ_CHECK(out == in);
      FUZZ_CHECK(after.now == before.now);
      FUZZ_CHECK(after.window == before.window);
      FUZZ_CHECK(after.palette == before.palette);
      FUZZ_CHECK(after.mode == before.mode);
      FUZZ_CHECK(SameCursors(after.cursors, before.cursors));
      FUZZ_CHECK(after.pointer_shown == before.pointer_shown);
      continue;
    }
    const bool mode13 = before.mode == kMode13h;
    const std::uint32_t pixel = (std::uint32_t{in.dx} * 320 + in.cx) & 0xFFFFu;
    if (video && (in.ah() == 0x0C || in.ah() == 0x0D)) {
      State expected = before;
      Registers expected_out = in;
      if (in.ah() == 0x0C && mode13) expected.window[pixel] = in.al();
      if (in.ah() == 0x0D && mode13) expected_out.set_al(before.window[pixel]);
      FUZZ_CHECK(out == expected_out);
      FUZZ_CHECK(Wide{after.now} == Wide{before.now} + pace.bios_write_pixel_ns);
      FUZZ_CHECK(after.window == expected.window);
      FUZZ_CHECK(after.palette == before.palette && after.mode == before.mode);
      FUZZ_CHECK(SameCursors(after.cursors, before.cursors));
    }
    if (video && writes_characters && !mode13) FUZZ_CHECK(after.window == before.window);
    if (mouse && in.ax == 0x0000) {
      FUZZ_CHECK(out.ax == 0xFFFF && out.bx == 3);
      FUZZ_CHECK(!after.pointer_shown);  // hidden after a reset
    }
  }
  return 0;
}
