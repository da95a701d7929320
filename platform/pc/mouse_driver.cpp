// Interrupt 33h, the mouse driver, as a driver of the period behaves with a three-button
// mouse: a virtual screen 640 wide (in mode 13h x runs 0-639 across the 320 pixels) and as
// high as the mode has lines (200 in mode 13h and the text modes), the pointer kept within
// ranges that the program may narrow, and a pointer that shows while its hide count is 0.
// Without a driver the vector points at a bare return.
//
// The driver follows the host's pointer when the host hands it over, as a driver's
// interrupt handler follows the mouse: at once, whether or not the program calls the
// driver. Hosts hand it over at machine times (the window and the page at a retrace, a key
// script at its times), so the same input moves the pointer at the same moment in every
// run, a jumped key wait's or a polled one's. Whenever the host's point on the virtual
// screen changes, the driver's pointer goes there, clamped to the ranges; a position that
// the program set stays until the host's pointer moves again. Every change of a button
// counts as a press or a release, so a click between two of the program's looks is kept.
//
// In mode 13h the driver draws the pointer into video memory, as on the PC: it saves the
// bytes under the arrow when it draws it and puts them back when it hides or moves it. So
// the arrow is in every picture, a pixel read under it gives the arrow's colour, and a
// pixel written under it is lost when it moves: programs hide it around their drawing.
#include <algorithm>
#include <string_view>

#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr int kVirtualWidth = 640;
constexpr std::uint32_t kRepeatedMouseRead = 0x3300'0000;  // with AX: the call, as repeated_call() knows it
constexpr std::size_t kButtons = 3;
constexpr Word kButtonBits = 0x07;

// Motion is counted in mickeys, the mouse's own steps. The ratio is the period's default:
// 8 mickeys per 8 virtual pixels across and 16 per 8 down, so a virtual pixel is 1 mickey
// across and 2 down (2 each way for a pixel of mode 13h).
constexpr int kMickeysPer8PixelsX = 8;
constexpr int kMickeysPer8PixelsY = 16;

constexpr int VirtualHeight(Byte mode) { return mode == 0x12 ? 480 : mode == 0x10 ? 350 : 200; }

constexpr int AsSigned(Word value) { return static_cast<SignedWord>(value); }

// The host's point on the virtual screen.
int Scaled(int at, int picture_size, int virtual_size) {
  if (picture_size <= 0) return 0;
  const long long clamped = std::clamp(at, 0, picture_size - 1);
  return static_cast<int>(clamped * virtual_size / picture_size);
}

// The arrow, its hot spot the top left corner: 'o' colour 00h, '#' colour 0Fh, '.' leaves
// the byte under it as it is.
constexpr int kPointerSize = 16;
constexpr std::array<std::string_view, kPointerSize> kArrow = {
    "oo..............", "o#o.............", "o##o............", "o###o...........",
    "o####o..........", "o#####o.........", "o######o........", "o#######o.......",
    "o########o......", "o#####ooooo.....", "o##o##o.........", "o#ooo##o........",
    "oo..o##o........", ".....o##o.......", ".....o##o.......", "......oo........",
};

struct PointerShape {
  std::array<Byte, kPointerSize * kPointerSize> mask{};    // FFh where the arrow covers the byte
  std::array<Byte, kPointerSize * kPointerSize> colour{};  // the arrow's colour there, 0 elsewhere
};
constexpr PointerShape kPointer = [] {
  PointerShape shape;
  for (std::size_t y = 0; y < kPointerSize; ++y) {
    for (std::size_t x = 0; x < kPointerSize; ++x) {
      const char c = kArrow[y][x];
      shape.mask[y * kPointerSize + x] = c == '.' ? 0x00 : 0xFF;
      shape.colour[y * kPointerSize + x] = c == '#' ? 0x0F : 0x00;
    }
  }
  return shape;
}();

// The rows and columns of the arrow at (left, top) that lie on the 320x200 screen, as
// half-open ranges of the arrow's own; empty when it is off the screen.
struct PointerClip {
  int first_x, end_x, first_y, end_y;
};
PointerClip ClipPointer(int left, int top) {
  return {std::max(0, -left), std::min(kPointerSize, kScreenWidth - left), std::max(0, -top),
          std::min(kPointerSize, kScreenHeight - top)};
}

// Walks the arrow's bytes on the screen: `visit(screen byte, index into the arrow)`.
template <typename Visit>
void ForEachPointerByte(Byte* screen, int left, int top, Visit visit) {
  const PointerClip clip = ClipPointer(left, top);
  for (int y = clip.first_y; y < clip.end_y; ++y) {
    Byte* row = screen + (top + y) * kScreenWidth + left;
    for (int x = clip.first_x; x < clip.end_x; ++x) visit(row[x], static_cast<std::size_t>(y * kPointerSize + x));
  }
}

}  // namespace

// --- the pointer in video memory

void Machine::draw_pointer(int left, int top) {
  pointer_.drawn = true;
  pointer_.left = left;
  pointer_.top = top;
  ForEachPointerByte(video_memory_.data(), left, top, [this](Byte& byte, std::size_t i) {
    pointer_.under[i] = byte;
    byte = static_cast<Byte>((byte & ~kPointer.mask[i]) | kPointer.colour[i]);
  });
  ++direct_.screen_changes;
}

void Machine::restore_under_pointer() {
  ForEachPointerByte(video_memory_.data(), pointer_.left, pointer_.top, [this](Byte& byte, std::size_t i) {
    byte = static_cast<Byte>((byte & ~kPointer.mask[i]) | (pointer_.under[i] & kPointer.mask[i]));
  });
  pointer_.drawn = false;
  ++direct_.screen_changes;
}

// Brings video memory in line with the driver: the arrow where the pointer is while it
// shows in mode 13h, and nowhere otherwise.
void Machine::place_pointer() {
  const bool wanted = mouse_pointer_shown() && video_mode_ == kMode13h;
  const int left = mouse_.x >> 1;  // the virtual screen's 640 across the 320 pixels
  const int top = mouse_.y;
  if (pointer_.drawn && wanted && pointer_.left == left && pointer_.top == top) return;
  if (pointer_.drawn) restore_under_pointer();
  if (wanted) draw_pointer(left, top);
}

// --- following the host

void Machine::set_mouse_input(const MouseInput& input) {
  const MouseInput before = mouse_input_;
  const bool first = !mouse_input_given_;
  mouse_input_ = input;
  mouse_input_given_ = true;
  if (!config_.mouse_driver) return;
  follow_mouse(first ? nullptr : &before, input);
  place_pointer();
}

// `from` is the host's last report; null before its first, which is followed wherever it
// points and brings no motion (where the host's pointer was before it is not known).
void Machine::follow_mouse(const MouseInput* from, const MouseInput& to) {
  const int to_x = Scaled(to.x, to.picture_width, kVirtualWidth);
  const int to_y = Scaled(to.y, to.picture_height, mouse_.height);
  const int from_x = from ? Scaled(from->x, from->picture_width, kVirtualWidth) : to_x;
  const int from_y = from ? Scaled(from->y, from->picture_height, mouse_.height) : to_y;
  if (!from || to_x != from_x || to_y != from_y) {
    mouse_.mickeys_x = static_cast<Word>(mouse_.mickeys_x + (to_x - from_x) * kMickeysPer8PixelsX / 8);
    mouse_.mickeys_y = static_cast<Word>(mouse_.mickeys_y + (to_y - from_y) * kMickeysPer8PixelsY / 8);
    mouse_.x = std::clamp(to_x, mouse_.min_x, mouse_.max_x);
    mouse_.y = std::clamp(to_y, mouse_.min_y, mouse_.max_y);
  }
  // Bit masks rather than a pair of bools per button: g++ 12.2 at -O2 miscompiles that form.
  const unsigned held = to.buttons;
  const unsigned changed = (from ? from->buttons : 0u) ^ held;
  for (std::size_t button = 0; button < kButtons; ++button) {
    const unsigned bit = 1u << button;
    if (!(changed & bit)) continue;
    MouseButtonEvents& events = (held & bit) ? mouse_.presses[button] : mouse_.releases[button];
    events = MouseButtonEvents{static_cast<Word>(events.count + 1u), mouse_.x, mouse_.y};
  }
}

// --- the mode set

// After a mode set (the arrow taken away before it) the pointer is hidden, so that one show
// brings it back, and has the whole virtual screen of the new mode; it keeps its place.
void Machine::reset_mouse_for_mode() {
  mouse_.hide_count = 1;
  mouse_.height = VirtualHeight(video_mode_);
  mouse_.min_x = 0;
  mouse_.max_x = kVirtualWidth - 1;
  mouse_.min_y = 0;
  mouse_.max_y = mouse_.height - 1;
}

// --- the driver's services

Word Machine::reported_mouse_x(int x) const {
  // deliberate: mode 13h reports x with bit 0 clear, as the driver's 320-wide modes do;
  // the driver itself keeps the odd value.
  const Word word = ToWord(static_cast<unsigned>(x));
  return video_mode_ == kMode13h ? static_cast<Word>(word & ~1u) : word;
}

void Machine::mouse_driver(Registers& regs) {
  if (!config_.mouse_driver) return;
  const PaceProfile& pace = config_.pace;
  // A call that reads the mouse costs what a keyboard poll does, so that a program
  // polling for a click reaches it even at native speed.
  const bool reads = regs.ax == 0x0003 || regs.ax == 0x0005 || regs.ax == 0x0006 || regs.ax == 0x000B;
  // A loop asking until the mouse moves or a button changes: only an event brings that.
  if (reads && repeated_call(kRepeatedMouseRead | regs.ax)) skip_repeated_calls(pace.key_poll_ns, kNever);
  advance_ns(reads ? pace.key_poll_ns : pace.bios_other_ns);
  auto set_range = [](Word a, Word b, int& low, int& high) {
    // The driver takes the smaller value as the minimum, whichever register holds it.
    low = std::min(AsSigned(a), AsSigned(b));
    high = std::max(AsSigned(a), AsSigned(b));
  };
  const Word buttons = static_cast<Word>(mouse_input_.buttons & kButtonBits);
  switch (regs.ax) {
    case 0x0000:  // reset and status: AX FFFFh when installed, BX the buttons
      regs.ax = 0xFFFF;
      regs.bx = static_cast<Word>(kButtons);
      mouse_ = MouseState{};
      mouse_.height = VirtualHeight(video_mode_);
      mouse_.y = mouse_.height / 2;
      mouse_.max_y = mouse_.height - 1;
      break;
    case 0x0001:  // show the pointer: undoes one hide, never more
      if (mouse_.hide_count > 0) --mouse_.hide_count;
      break;
    case 0x0002:  // hide the pointer; deliberately wraps at 16 bits, as the driver's count does
      ++mouse_.hide_count;
      break;
    case 0x0003:  // position and buttons: BX buttons, CX x, DX y
      regs.bx = buttons;
      regs.cx = reported_mouse_x(mouse_.x);
      regs.dx = ToWord(static_cast<unsigned>(mouse_.y));
      break;
    case 0x0004:  // set the position: CX x, DX y, kept within the ranges
      mouse_.x = std::clamp(AsSigned(regs.cx), mouse_.min_x, mouse_.max_x);
      mouse_.y = std::clamp(AsSigned(regs.dx), mouse_.min_y, mouse_.max_y);
      break;
    case 0x0005:    // presses of button BX since the last ask: AX buttons, BX the count,
    case 0x0006: {  // CX and DX where the last one was; 0006h the same for releases
      std::array<MouseButtonEvents, kButtons>& all = regs.ax == 0x0005 ? mouse_.presses : mouse_.releases;
      MouseButtonEvents none;  // a button the mouse does not have: no events
      MouseButtonEvents& events = regs.bx < kButtons ? all[regs.bx] : none;
      regs.ax = buttons;
      regs.bx = events.count;
      regs.cx = reported_mouse_x(events.x);
      regs.dx = ToWord(static_cast<unsigned>(events.y));
      events.count = 0;
      break;
    }
    case 0x0007:  // horizontal range: CX and DX; the pointer is moved into it
      set_range(regs.cx, regs.dx, mouse_.min_x, mouse_.max_x);
      mouse_.x = std::clamp(mouse_.x, mouse_.min_x, mouse_.max_x);
      break;
    case 0x0008:  // vertical range
      set_range(regs.cx, regs.dx, mouse_.min_y, mouse_.max_y);
      mouse_.y = std::clamp(mouse_.y, mouse_.min_y, mouse_.max_y);
      break;
    case 0x000B:  // motion since the last ask, in mickeys: CX across, DX down, signed
      regs.cx = mouse_.mickeys_x;
      regs.dx = mouse_.mickeys_y;
      mouse_.mickeys_x = 0;
      mouse_.mickeys_y = 0;
      break;
    default:
      break;
  }
  place_pointer();
  end_repeated_call();
}

}  // namespace platform
