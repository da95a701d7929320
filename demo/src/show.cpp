#include "demo/show.h"

#include "demo/frame.h"
#include "demo/logo.h"
#include "lumarc/effects.h"
#include "lumarc/lines.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
#include "platform/runtime.h"

namespace demo {

using platform::ToWord;

// Only characters that the 5x8 font designs, so that no letter draws as two bars.
const std::string_view CaptionFirstLine = "@ 1991 Fast Dots";
const std::string_view CaptionSecondLine = "Art for all to see";

namespace {

// The next scene starts on a black screen: setting mode 13h again clears it.
void WaitThenClear() {
  WaitAnyKey();
  lumarc::SetMode13();
}

void ShadedBoxes() {
  PassCount = 3;
  if (lumarc::UseBios) PassCount = 1;
  for (Pass = 1; Pass <= PassCount; ++Pass) {
    for (SceneCounter = 1; SceneCounter <= 22; ++SceneCounter)
      lumarc::ShadeColumns(50, 50, 100, 100, ToWord(SceneCounter + 31u), 1);
    for (SceneCounter = 22; SceneCounter >= 1; --SceneCounter)
      lumarc::ShadeColumns(50, 50, 100, 100, ToWord(SceneCounter + 31u), 1);
  }
  for (Pass = 1; Pass <= PassCount; ++Pass) {
    for (SceneCounter = 1; SceneCounter <= 22; ++SceneCounter)
      lumarc::ShadeRows(130, 50, 180, 100, ToWord(SceneCounter + 31u), 1);
    for (SceneCounter = 22; SceneCounter >= 1; --SceneCounter)
      lumarc::ShadeRows(130, 50, 180, 100, ToWord(SceneCounter + 31u), 1);
  }
}

}  // namespace

void PlayShow() {
  // 1-3: the logo, its caption and its melt, with no key wait.
  DrawLogo();
  platform::WaitMs(600);
  lumarc::DrawText(203, 181, 75, CaptionFirstLine);
  lumarc::DrawText(191, 191, 75, CaptionSecondLine);
  platform::WaitMs(850);
  MeltLogo(152, 0);
  platform::WaitMs(850);
  lumarc::SetMode13();

  // 4: outlines stepping one right, one down.
  for (SceneCounter = 1; SceneCounter <= 20; ++SceneCounter) {
    const Word i = SceneCounter;
    lumarc::Outline(ToWord(i + 50u), ToWord(i + 50u), ToWord(i + 100u), ToWord(i + 100u),
                    ToWord(i + 30u));
  }
  WaitThenClear();

  // 5: outlines stepping two right, one down.
  for (SceneCounter = 1; SceneCounter <= 20; ++SceneCounter) {
    const Word i = SceneCounter;
    lumarc::Outline(ToWord(2u * i + 50u), ToWord(i + 50u), ToWord(2u * i + 100u),
                    ToWord(i + 100u), ToWord(i + 30u));
  }
  WaitThenClear();

  // 6: stripes; each paints over the last column of the one before.
  for (SceneCounter = 0; SceneCounter <= 38; ++SceneCounter) {
    const Word i = SceneCounter;
    lumarc::FillBox(ToWord(8u * i), 1, ToWord(8u * i + 8u), 200, ToWord(i + 32u));
  }
  WaitThenClear();

  // 7: shaded boxes, up and down the colours, fewer passes through the slow BIOS.
  ShadedBoxes();
  WaitThenClear();

  // 8-12: the square animations, each over what the one before left.
  for (SceneCounter = 1; SceneCounter <= 3; ++SceneCounter) lumarc::GrowSquaresRising(50, 50, 20, 40);
  WaitAnyKey();
  lumarc::GrowSquaresFalling(50, 50, 20, 40);
  WaitAnyKey();
  lumarc::ShrinkSquaresRising(50, 50, 20, 40);
  WaitAnyKey();
  lumarc::ShrinkSquaresFalling(50, 50, 20, 40);
  WaitAnyKey();
  lumarc::ShrinkSquaresSolid(50, 50, 20, 40);
  WaitAnyKey();

  // 13: speckle fills, straight on to the shutdown.
  for (SceneCounter = 17; SceneCounter <= 23; ++SceneCounter)
    lumarc::SpeckleFill(30, 30, 70, 70, ToWord(SceneCounter + 31u));
}

}  // namespace demo
