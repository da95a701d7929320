// What the machine's targets compare before and after a call: the state that a call may
// change only where its work says.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/pc/machine.h"

namespace fuzz {

struct MachineState {
  std::array<platform::Byte, platform::kVideoWindowBytes> window;
  platform::Palette palette;
  platform::Byte mode;
  std::array<platform::Machine::Cursor, 8> cursors;
  bool graphics_open;
  bool pointer_shown;
  std::uint64_t now;
};

inline MachineState Capture(const platform::Machine& machine) {
  MachineState state{};
  std::copy_n(machine.video_window(), state.window.size(), state.window.begin());
  state.palette = machine.palette();
  state.mode = machine.video_mode();
  for (platform::Byte page = 0; page < 8; ++page) state.cursors[page] = machine.cursor(page);
  state.graphics_open = machine.graphics_open();
  state.pointer_shown = machine.mouse_pointer_shown();
  state.now = machine.now_ns();
  return state;
}

inline bool SameCursors(const std::array<platform::Machine::Cursor, 8>& a,
                        const std::array<platform::Machine::Cursor, 8>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const platform::Machine::Cursor& x, const platform::Machine::Cursor& y) {
    return x.row == y.row && x.column == y.column;
  });
}

}  // namespace fuzz
