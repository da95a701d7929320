#include "palview/viewer.h"

#include "lumarc/pixels.h"
#include "palview/mouse.h"
#include "palview/utils.h"
#include "platform/runtime.h"

namespace palview {

using platform::Byte;
using platform::Word;

Byte Stopped = 0;
BoundedText<3> NumberText;
platform::SignedWord GfxDriver = 0;
platform::SignedWord GfxMode = 0;
Byte BandColumn = 0;
Byte StepColumn = 0;
Byte PixelRow = 0;

namespace {

constexpr Byte kFirstColumn = 16;
constexpr Byte kLastColumn = 247;
constexpr Byte kTopRow = 10;
constexpr Byte kBottomRow = 190;
constexpr Word kSampleColumn = 7;
constexpr Word kEraseColour = 0;
constexpr Byte kNumberRow = 2;
constexpr Byte kNumberColour = 7;
constexpr int kNumberWidth = 3;
constexpr Word kEsc = 27;

}  // namespace

void StartModules() {
  platform::StartRunTime();
  platform::StartGraphics();
  lumarc::Start();
  platform::StartKeyboardAndConsole();
  StartMouse();
  StartUtils();
}

void Main() {
  StartModules();

  GfxDriver = platform::kDetect;
  platform::InitGraph(GfxDriver, GfxMode, "");  // the outcome is not examined
  lumarc::SetMode13();
  Stopped = 0;

  // The band: line by line from the left, each from the top, in the colour of its x.
  for (BandColumn = kFirstColumn; BandColumn <= kLastColumn; ++BandColumn)
    for (PixelRow = kTopRow; PixelRow <= kBottomRow; ++PixelRow)
      lumarc::Plot(BandColumn, PixelRow, BandColumn);

  // Each key erases the leftmost line and shows the colour of the next one. After Esc the
  // remaining passes do nothing.
  for (StepColumn = kFirstColumn; StepColumn <= kLastColumn; ++StepColumn) {
    if (Stopped) continue;
    WaitKey();
    Stopped = LastKey == kEsc ? 1 : 0;
    const Word shown = static_cast<Word>(StepColumn + 1);
    for (PixelRow = kTopRow; PixelRow <= kBottomRow; ++PixelRow) {
      lumarc::Plot(StepColumn, PixelRow, kEraseColour);
      lumarc::Plot(kSampleColumn, PixelRow, shown);
    }
    NumberText.assign(platform::FormatNumber(shown, kNumberWidth));
    for (Byte i = 1; i <= 3; ++i) {
      lumarc::BiosLocate(kNumberRow, i);
      lumarc::BiosWriteChar(static_cast<Byte>(NumberText.chars[i - 1u]), kNumberColour, 0, 1);
    }
  }

  platform::CloseGraph();
  platform::EndProgram(0);
}

platform::ProgramInfo Info() {
  return {"palview", "Shows the palette colours 16 to 247 and steps through them key by key; Esc stops.", ""};
}

}  // namespace palview
