// Interrupt 33h, the mouse driver, as a driver of the period behaves: a virtual screen
// 640 wide (in mode 13h x runs 0-639 across the 320 pixels) and as high as the mode that
// the reset finds has lines (200 in mode 13h and the text modes),
// the pointer kept within ranges that the program may narrow, and a pointer that shows
// while its level is 0. Without a driver the vector points at a bare return.
//
// The pointer follows the host's: whenever the host reports a new position, the driver's
// takes the matching point of the virtual screen, clamped to the ranges; a position that
// the program set stays until the host's pointer moves again.
#include <algorithm>

#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr int kVirtualWidth = 640;

constexpr int VirtualHeight(Byte mode) { return mode == 0x12 ? 480 : mode == 0x10 ? 350 : 200; }

constexpr int AsSigned(Word value) { return static_cast<SignedWord>(value); }

// The host's point on the virtual screen.
int Scaled(int at, int picture_size, int virtual_size) {
  if (picture_size <= 0) return 0;
  const long long clamped = std::clamp(at, 0, picture_size - 1);
  return static_cast<int>(clamped * virtual_size / picture_size);
}

}  // namespace

void Machine::update_mouse_position() {
  const MouseInput& input = mouse_input_;
  const bool moved = input.x != mouse_seen_.x || input.y != mouse_seen_.y ||
                     input.picture_width != mouse_seen_.picture_width ||
                     input.picture_height != mouse_seen_.picture_height;
  mouse_seen_ = input;
  if (!moved) return;
  mouse_.x = std::clamp(Scaled(input.x, input.picture_width, kVirtualWidth), mouse_.min_x, mouse_.max_x);
  mouse_.y = std::clamp(Scaled(input.y, input.picture_height, mouse_.height), mouse_.min_y, mouse_.max_y);
}

void Machine::mouse_driver(Registers& regs) {
  if (!config_.mouse_driver) return;
  const PaceProfile& pace = config_.pace;
  // A call into the resident driver costs what a keyboard poll does, so that a program
  // waiting for a click reaches it.
  advance_ns(regs.ax == 0x0003 ? pace.key_poll_ns : pace.bios_other_ns);
  auto set_range = [](Word a, Word b, int& low, int& high) {
    // The driver takes the smaller value as the minimum, whichever register holds it.
    low = std::min(AsSigned(a), AsSigned(b));
    high = std::max(AsSigned(a), AsSigned(b));
  };
  switch (regs.ax) {
    case 0x0000:  // reset and status: AX FFFFh when installed, BX the buttons
      regs.ax = 0xFFFF;
      regs.bx = config_.mouse_buttons;
      mouse_cursor_level_ = -1;
      mouse_ = MouseState{};
      mouse_.height = VirtualHeight(video_mode_);
      mouse_.y = mouse_.height / 2;
      mouse_.max_y = mouse_.height - 1;
      mouse_seen_ = mouse_input_;
      break;
    case 0x0001:  // show the pointer: undoes one hide, never more
      if (mouse_cursor_level_ < 0) ++mouse_cursor_level_;
      break;
    case 0x0002:  // hide the pointer; deliberately stops at the 16-bit bound, never wraps
      if (mouse_cursor_level_ > kMouseLowestLevel) --mouse_cursor_level_;
      break;
    case 0x0003: {  // position and buttons: BX buttons, CX x, DX y
      update_mouse_position();
      const Word button_mask = static_cast<Word>((1u << std::min<Word>(config_.mouse_buttons, 3)) - 1u);
      regs.bx = static_cast<Word>(mouse_input_.buttons & button_mask);
      regs.cx = ToWord(static_cast<unsigned>(mouse_.x));
      regs.dx = ToWord(static_cast<unsigned>(mouse_.y));
      break;
    }
    case 0x0004:  // set the position: CX x, DX y, kept within the ranges
      update_mouse_position();
      mouse_.x = std::clamp(AsSigned(regs.cx), mouse_.min_x, mouse_.max_x);
      mouse_.y = std::clamp(AsSigned(regs.dx), mouse_.min_y, mouse_.max_y);
      break;
    case 0x0007:  // horizontal range: CX and DX; the pointer is moved into it
      set_range(regs.cx, regs.dx, mouse_.min_x, mouse_.max_x);
      mouse_.x = std::clamp(mouse_.x, mouse_.min_x, mouse_.max_x);
      break;
    case 0x0008:  // vertical range
      set_range(regs.cx, regs.dx, mouse_.min_y, mouse_.max_y);
      mouse_.y = std::clamp(mouse_.y, mouse_.min_y, mouse_.max_y);
      break;
    default:
      break;
  }
}

}  // namespace platform
