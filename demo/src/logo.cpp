#include "demo/logo.h"

#include "demo/frame.h"
#include "lumarc/lines.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
#include "platform/runtime.h"

namespace demo {

using platform::ToWord;

const std::array<LogoLine, kLogoLineCount> LogoLines = {{
    {7, 10, 32, " Orvy    "},
    {8, 10, 33, " Quex    "},
    {9, 10, 34, " Software"},
    {10, 10, 35, "Solutions"},
    {11, 9, 34, "of Karvost"},  // colour 34 again, not 36: deliberate
}};

// Centred on x 63.5 and mirrored about row 69; the rows between stripes stay undrawn.
const std::array<DiscStripe, kDiscStripeCount> DiscStripes = {{
    {60, 50, 7, 0},   {58, 51, 11, 1},  {56, 52, 15, 2},  {54, 54, 19, 3},
    {52, 56, 23, 4},  {50, 59, 27, 5},  {49, 62, 29, 6},  {48, 66, 31, 7},
    {48, 72, 31, 8},  {49, 76, 29, 9},  {50, 79, 27, 10}, {52, 82, 23, 11},
    {54, 84, 19, 12}, {56, 86, 15, 13}, {58, 87, 11, 14}, {60, 88, 7, 15},
}};

void RippleDisc(Byte base) {
  for (std::size_t k = 0; k < kDiscStripeCount; ++k) {
    const DiscStripe& stripe = DiscStripes[k];
    lumarc::HLine(stripe.x, stripe.y, stripe.length, platform::LowByte(unsigned{base} + stripe.offset));
    if (k + 1 < kDiscStripeCount) platform::WaitMs(110);
  }
}

void DrawLogo() {
  for (Word c = 32; c <= 54; ++c) lumarc::HLine(0, ToWord(c + 25u), 319, c);
  for (Word y = 57; y <= 79; ++y) {
    lumarc::HLine(45, y, 108, 0);  // the window, x 45 to 153
    platform::WaitMs(10);
  }
  for (const LogoLine& line : LogoLines)
    lumarc::BiosWriteText(line.row, line.column, line.colour, 0, line.text);
  RippleDisc(54);
  platform::WaitMs(110);
  RippleDisc(32);
  platform::WaitMs(110);
  RippleDisc(54);
  platform::WaitMs(110);
  RippleDisc(32);
}

namespace {

// Trail of the sweep: slot 0 oldest, 12 newest, for each of the rows 50 to 96.
constexpr std::size_t kTrailSlots = 13;
constexpr std::size_t kTrailRows = 47;
using Trail = std::array<std::array<Byte, kTrailRows>, kTrailSlots>;

void ClearColumn(Word x, Word top, Word bottom) {
  for (Word y = top; y <= bottom; ++y) lumarc::Plot(x, y, 0);
}

// Columns first to last, each cleared over rows top to bottom and followed by a pause.
void Wipe(Word first, Word last, Word top, Word bottom, Word pause_ms) {
  for (Word x = first; x <= last; ++x) {
    ClearColumn(x, top, bottom);
    platform::WaitMs(pause_ms);
  }
}

// Each pixel of columns 48 to 161 is read, then redrawn at the following 12 scan columns
// with its colour raised by 24, 22, ... 2 and finally 0: a band of shifted colours runs
// rightward. Nothing is redrawn right of column 153.
void Sweep(Trail& trail) {
  for (Word i = 48; i <= 161; ++i) {
    for (Word y = 50; y <= 96; ++y) {
      const std::size_t r = y - 50u;
      for (std::size_t s = 0; s + 1 < kTrailSlots; ++s) trail[s][r] = trail[s + 1][r];
      Word pixel = 0;
      lumarc::ReadPixel(i, y, pixel);
      trail[kTrailSlots - 1][r] = platform::LowByte(pixel);
      for (unsigned s = 0; s < kTrailSlots; ++s) {
        const Word x = ToWord(i - 12u + s);
        const Byte v = trail[s][r];
        if (v != 0 && x < 154) lumarc::Plot(x, y, platform::LowByte(v + 2u * s));
      }
    }
  }
  // The scan stops at 161, so columns 150 to 153 keep colours raised by 2, 4, 6 and 8:
  // deliberate.
}

Word RandomX() { return ToWord(platform::RandomBelow(108) + 45u); }
Word RandomY() { return ToWord(platform::RandomBelow(46) + 50u); }

}  // namespace

void MeltLogo(Word splitX, Word topSkip) {
  Trail trail;
  Word top = 49;
  Word bottom = 97;

  // 1. Left wipe.
  if (EnterPending()) return;
  Wipe(0, 44, 49, 97, 17);

  // 2. Trail reset.
  if (EnterPending()) return;
  for (auto& slots : trail) slots.fill(0);

  // 3. Sweep.
  if (EnterPending()) return;
  Sweep(trail);

  // 4. Middle wipe.
  if (EnterPending()) return;
  if (splitX > 319) splitX = 319;
  if (splitX >= 153) Wipe(153, splitX, 49, 97, 17);

  // 5. Full-height variant.
  if (EnterPending()) return;
  if (topSkip == 999) {
    top = 0;
    bottom = 199;
    topSkip = 0;
    Wipe(140, 153, 100, 199, 17);
  }

  // 6. Right wipe. A first row past the bottom clears nothing, but every column still pauses.
  if (EnterPending()) return;
  if (splitX + 1u <= 319u) {
    const Word first_row = ToWord(top + topSkip);
    Wipe(ToWord(splitX + 1u), 319, first_row, bottom, 6);
  }

  // 7. Dots.
  if (EnterPending()) return;
  platform::WaitMs(2200);
  platform::SeedRandom();
  for (int n = 0; n < 2300; ++n) {
    const Word x = RandomX();
    const Word y = RandomY();
    lumarc::Plot(x, y, 0);
  }

  // 8. Clusters, the shape of SpeckleFill's, always written directly.
  if (EnterPending()) return;
  for (int n = 0; n < 1000; ++n) {
    const Word x = RandomX();
    const Word y = RandomY();
    lumarc::Plot(x, y, 0);
    lumarc::Plot(ToWord(x - 1u), ToWord(y - 1u), 0);
    lumarc::Plot(ToWord(x - 2u), ToWord(y - 1u), 0);
    lumarc::Plot(ToWord(x + 1u), y, 0);
    lumarc::Plot(ToWord(x + 1u), ToWord(y - 1u), 0);
    lumarc::Plot(ToWord(x + 1u), ToWord(y + 1u), 0);
  }

  // 9. Character cells in text rows 6 to 11, columns 6 to 18, blanked by the BIOS.
  if (EnterPending()) return;
  for (int n = 0; n < 600; ++n) {
    const Byte column = platform::LowByte(platform::RandomBelow(13) + 6u);
    const Byte row = platform::LowByte(platform::RandomBelow(6) + 6u);
    lumarc::BiosLocate(row, column);
    lumarc::BiosWriteChar(32, 0, 0, 1);
  }
}

}  // namespace demo
