#include "paint/paint.h"

#include <algorithm>
#include <cstdlib>

#include "lumarc/ext/input.h"
#include "lumarc/ext/palette.h"
#include "lumarc/ext/start.h"
#include "lumarc/text.h"
#include "platform/runtime.h"

namespace paint {

namespace {

constexpr platform::Word kLeftButton = 1;

}  // namespace

Byte SwatchColour(int swatch) {
  // The hues start at 32 and run through 24 entries a cycle: every third of the brightest.
  return swatch < 16 ? static_cast<Byte>(swatch) : static_cast<Byte>(32 + (swatch - 16) * 3 / 2);
}

void DrawPicker(lumarc::Buffer& strip, int chosen) {
  for (int x = 0; x < lumarc::Buffer::kWidth; ++x) {
    const int swatch = x / kSwatchWidth;
    strip.at(x, kCanvasHeight) = swatch == chosen ? kMarkColour : kRuleColour;
    for (int y = kFirstSwatchRow; y < lumarc::Buffer::kHeight; ++y) strip.at(x, y) = SwatchColour(swatch);
  }
}

void PaintLine(int x1, int y1, int x2, int y2, Byte colour) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  const int scale = 2 * std::max(steps, 1);
  // round(d * k / steps) as a floor of (2dk + steps) / 2steps; the offset of 1024 whole
  // steps keeps the numerator positive, so that integer division floors.
  constexpr int kOffset = 1024;
  Byte* video = platform::VideoMemory();
  for (int k = 0; k <= steps; ++k) {
    const int x = x1 + (2 * dx * k + steps + scale * kOffset) / scale - kOffset;
    const int y = y1 + (2 * dy * k + steps + scale * kOffset) / scale - kOffset;
    video[y * lumarc::Buffer::kWidth + x] = colour;
  }
  platform::ChargeVideoWrites(static_cast<std::uint64_t>(steps) + 1);
}

void Main() {
  lumarc::StartGraphicsProgram();

  const bool mouse = lumarc::MouseReset() != 0;
  if (!mouse) lumarc::BiosWriteText(12, 2, 15, 0, "No mouse driver: press a key");
  static lumarc::Buffer strip;
  int chosen = kStartSwatch;
  DrawPicker(strip, chosen);
  lumarc::BlitRect(strip, 0, kCanvasHeight, lumarc::Buffer::kWidth, lumarc::Buffer::kHeight - kCanvasHeight);
  lumarc::ShowMouse();

  bool stroke = false;  // the button was down on the canvas at the last look
  int last_x = 0, last_y = 0;
  while (!platform::KeyWaiting()) {
    lumarc::WaitRetrace();
    platform::Word mx = 0, my = 0, buttons = 0;
    if (mouse) lumarc::ReadMouse(mx, my, buttons);
    const int x = mx, y = my;
    if (!(buttons & kLeftButton)) {
      stroke = false;
    } else if (y >= kCanvasHeight) {
      stroke = false;
      const int swatch = std::min(x / kSwatchWidth, kSwatches - 1);
      if (swatch != chosen) {
        chosen = swatch;
        DrawPicker(strip, chosen);
        lumarc::HideMouse();
        lumarc::BlitRect(strip, 0, kCanvasHeight, lumarc::Buffer::kWidth, 1);
        lumarc::ShowMouse();
      }
    } else {
      if (!stroke) last_x = x, last_y = y;
      // The driver's arrow is in video memory: drawn under it, the line would be lost
      // when the arrow moves, so the arrow is hidden while the line goes in.
      lumarc::HideMouse();
      PaintLine(last_x, last_y, x, y, SwatchColour(chosen));
      lumarc::ShowMouse();
      stroke = true;
      last_x = x;
      last_y = y;
    }
  }
  if (platform::NextKey() == 0) platform::NextKey();

  platform::CloseGraph();
  platform::EndProgram(0);
}

}  // namespace paint
