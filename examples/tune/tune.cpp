#include "tune/tune.h"

#include <algorithm>

#include "lumarc/ext/start.h"
#include "lumarc/lines.h"
#include "lumarc/pixels.h"
#include "lumarc/text.h"
#include "platform/runtime.h"

namespace tune {

namespace {

constexpr Word kC = 262, kD = 294, kE = 330, kF = 349, kG = 392;
constexpr Word kBeat = 4;  // ticks: 0.22 s

// The screen: a bar for each note, its height by its pitch, over a line of ticks.
constexpr Word kBarsLeft = 25;
constexpr Word kBarPitch = 18;   // from one bar to the next
constexpr Word kBarWidth = 12;
constexpr Word kBarsBottom = 150;
constexpr Word kProgressY = 165;
constexpr Word kBoxX = 160, kBoxY = 176;  // beside the prompt, in text row 22
constexpr Word kDarkGrey = 8, kBlue = 1, kLightBlue = 9, kYellow = 14, kWhite = 15, kBlack = 0;

// The handler's and the main loop's, both on the program's thread: the handler writes
// them at the ticks, between the main loop's calls.
std::uint32_t ticks_played = 0;
std::size_t note_playing = 0;
bool tune_over = false;
std::uint32_t ticks_waiting = 0;
lumarc::InterruptHandler previous_handler = nullptr;

Word BarHeight(Word hz) { return static_cast<Word>((hz - 200) / 2); }
Word BarLeft(std::size_t index) { return static_cast<Word>(kBarsLeft + index * kBarPitch); }

void DrawBar(std::size_t index, Word colour) {
  const Note& note = Melody()[index];
  const Word left = BarLeft(index);
  lumarc::FillBox(left, static_cast<Word>(kBarsBottom - BarHeight(note.hz)), static_cast<Word>(left + kBarWidth - 1),
                  kBarsBottom, colour);
}

// At each tick: the next note, or its silent last tick; once the tune is over, the box
// blinks, half a second on and half off.
void PlayTick() {
  if (!tune_over) {
    const Note& note = Melody()[note_playing];
    const std::uint32_t into = ticks_played - NoteStartTick(note_playing);
    if (into == 0)
      lumarc::Sound(note.hz);
    else if (into + 1 == note.ticks)
      lumarc::NoSound();
    ++ticks_played;
    if (ticks_played == NoteStartTick(note_playing + 1) && ++note_playing == Melody().size()) tune_over = true;
  } else if (ticks_waiting++ % 9 == 0) {
    const Word colour = (ticks_waiting / 9) % 2 == 0 ? kYellow : kBlack;
    lumarc::FillBox(kBoxX, kBoxY, kBoxX + 15, kBoxY + 7, colour);
  }
  previous_handler();
}

}  // namespace

const std::vector<Note>& Melody() {
  static const std::vector<Note> melody = {
      {kE, kBeat}, {kE, kBeat}, {kF, kBeat}, {kG, kBeat}, {kG, kBeat}, {kF, kBeat}, {kE, kBeat}, {kD, kBeat},
      {kC, kBeat}, {kC, kBeat}, {kD, kBeat}, {kE, kBeat}, {kE, kBeat * 3 / 2}, {kD, kBeat / 2}, {kD, kBeat * 2}};
  return melody;
}

std::uint32_t NoteStartTick(std::size_t index) {
  std::uint32_t tick = 0;
  for (std::size_t i = 0; i < index && i < Melody().size(); ++i) tick += Melody()[i].ticks;
  return tick;
}

platform::ProgramInfo Info() {
  return {"tune", "A little tune played by the timer's tick, a bar for each note; any key ends it.", ""};
}

void Main() {
  lumarc::StartGraphicsProgram();

  lumarc::BiosWriteText(2, 15, kWhite, 0, "Ode to Joy");
  for (std::size_t i = 0; i < Melody().size(); ++i) DrawBar(i, kDarkGrey);
  const std::uint32_t length = NoteStartTick(Melody().size());
  lumarc::Outline(kBarsLeft - 1, kProgressY - 1, static_cast<Word>(kBarsLeft + 270), kProgressY + 4, kDarkGrey);

  ticks_played = 0;
  note_playing = 0;
  tune_over = false;
  ticks_waiting = 0;
  previous_handler = lumarc::GetVector(0x1C);
  lumarc::SetVector(0x1C, PlayTick);

  // The bars follow the tick: the note playing bright, the ones played blue, and the line
  // below filling up tick by tick. Short pauses keep the loop from busy polling.
  std::size_t bar_shown = Melody().size();
  std::uint32_t ticks_shown = 0;
  while (!tune_over && !platform::KeyWaiting()) {
    if (note_playing != bar_shown) {
      if (bar_shown < Melody().size()) DrawBar(bar_shown, kBlue);
      DrawBar(note_playing, kYellow);
      bar_shown = note_playing;
    }
    if (ticks_played != ticks_shown) {
      ticks_shown = ticks_played;
      lumarc::FillBox(kBarsLeft, kProgressY, static_cast<Word>(kBarsLeft + ticks_shown * 269 / length),
                      kProgressY + 3, kLightBlue);
    }
    platform::WaitMs(10);
  }
  if (tune_over) {
    DrawBar(Melody().size() - 1, kBlue);
    lumarc::BiosWriteText(22, 7, kWhite, 0, "press a key");
    while (!platform::KeyWaiting()) {
    }
  }
  lumarc::SetVector(0x1C, previous_handler);
  lumarc::NoSound();
  if (platform::NextKey() == 0) platform::NextKey();

  platform::CloseGraph();
  platform::EndProgram(0);
}

}  // namespace tune
