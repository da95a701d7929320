// The examples as a user runs them: headless, with scripted keys and mouse, every frame
// the monitor would show compared with the frames that the test works out for itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture_files.h"
#include "mouse_arrow.h"
#include "paint/paint.h"
#include "plasma/plasma.h"
#include "platform/front/headless/headless_front.h"
#include "platform/run_program.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "sprite/sprite.h"
#include "run_captured.h"
#include "test_session.h"
#include "tune/tune.h"
#include "wav_file.h"

namespace {

using platform::Byte;
using platform::Rgb6;
using platform::ScreenPicture;

struct Frame {
  std::uint64_t time_ns = 0;
  ScreenPicture picture;
};

class FrameLog : public platform::FrameOutput {
 public:
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override { frames.push_back({time_ns, picture}); }
  std::vector<Frame> frames;
};

struct HeadlessRun {
  int code = -1;
  std::vector<Frame> frames;  // the mode-13h frames only
};

// Runs `program` headless, at the 386's pace unless told, with the key script `keys`.
HeadlessRun RunHeadless(void (*program)(), const std::string& keys, bool mouse = false,
                        const platform::PaceProfile& pace = platform::kSpeed386) {
  std::string error;
  auto script = platform::ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  platform::MachineConfig config;
  config.pace = pace;
  config.mouse_driver = mouse;
  platform::Session session(testing_support::Headless(*script, config), std::make_unique<platform::StringConsoleSink>());
  FrameLog log;
  session.frames().add_output(log);
  HeadlessRun run;
  run.code = session.run(program).exit_status;
  for (Frame& frame : log.frames)
    if (frame.picture.width == 320) run.frames.push_back(std::move(frame));
  return run;
}

// The retrace at which a frame was shown.
std::uint64_t RetraceOf(std::uint64_t time_ns) {
  std::uint64_t k = time_ns * 70086 / 1'000'000'000'000ull;
  while (platform::RetraceTimeNs(k + 1) <= time_ns) ++k;
  return k;
}

std::vector<Byte> Pixels(Byte (*colour)(int, int)) {
  std::vector<Byte> pixels;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels.push_back(colour(x, y));
  return pixels;
}

// --- plasma

// At every speed: its retrace wait polls 3DAh, and must see every retrace.
struct Speed {
  const char* name;
  platform::PaceProfile pace;
};
class PlasmaExample : public ::testing::TestWithParam<Speed> {};

TEST_P(PlasmaExample, ThePaletteTakesOneStepAtEveryRetraceOverAStillPicture) {
  const HeadlessRun run = RunHeadless(plasma::Main, "auto", false, GetParam().pace);
  EXPECT_EQ(run.code, 0);
  const std::vector<Byte> plasma = Pixels(plasma::PlasmaColour);
  auto first = std::find_if(run.frames.begin(), run.frames.end(),
                            [&](const Frame& frame) { return frame.picture.pixels == plasma; });
  ASSERT_NE(first, run.frames.end());
  const platform::Palette base = plasma::BasePalette();
  // The cycle's step that a palette shows: entry i is base entry 1 + (i - 1 + step) mod 255.
  auto step_of = [&](const platform::Palette& palette) -> int {
    for (int step = 0; step < 255; ++step) {
      bool match = palette[0] == Rgb6{};
      for (int i = 1; i < 256 && match; ++i)
        match = palette[static_cast<std::size_t>(i)] == base[static_cast<std::size_t>(1 + (i - 1 + step) % 255)];
      if (match) return step;
    }
    return -1;
  };
  int cycled = 0;
  for (auto frame = first; frame != run.frames.end(); ++frame) {
    EXPECT_EQ(frame->picture.pixels, plasma) << "the picture changed at " << frame->time_ns << " ns";
    ASSERT_GE(step_of(frame->picture.palette), 0) << "a palette out of the cycle at " << frame->time_ns;
    if (frame == first) continue;
    const auto previous = frame - 1;
    EXPECT_EQ(RetraceOf(frame->time_ns), RetraceOf(previous->time_ns) + 1) << "a retrace without a step";
    EXPECT_EQ(step_of(frame->picture.palette), (step_of(previous->picture.palette) + 1) % 255)
        << "at " << frame->time_ns << " ns";
    ++cycled;
  }
  EXPECT_GT(cycled, 60);  // a second or more of cycling until the auto key
  // Entries 1-255 are distinct colours, so each step is a visible change and its own palette.
  for (int i = 1; i < 256; ++i)
    for (int j = i + 1; j < 256; ++j) ASSERT_NE(base[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(j)]) << i << ", " << j;
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlasmaExample,
                         ::testing::Values(Speed{"Max", platform::kSpeedMax}, Speed{"286", platform::kSpeed286},
                                           Speed{"386", platform::kSpeed386}, Speed{"486", platform::kSpeed486}),
                         [](const ::testing::TestParamInfo<Speed>& param) { return std::string(param.param.name); });

// --- sprite

constexpr Byte kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// The screen with the sprite's 16x16 square at (x, y), its 0 pixels showing the scene.
std::vector<Byte> SpriteScene(int x, int y) {
  std::vector<Byte> pixels = Pixels(sprite::BackgroundColour);
  for (int sy = 0; sy < 16; ++sy)
    for (int sx = 0; sx < 16; ++sx)
      if (Byte c = sprite::SpritePixel(sx, sy)) pixels[static_cast<std::size_t>((y + sy) * 320 + x + sx)] = c;
  return pixels;
}

TEST(SpriteExample, EveryFrameShowsTheWholeSpriteWhereTheKeysTookIt) {
  auto repeated = [](std::size_t n, Byte scan, std::vector<Byte> before = {}) {
    before.insert(before.end(), n, scan);
    return before;
  };
  struct Case {
    const char* keys;
    std::vector<Byte> scans;  // the moves the keys make
  };
  const Case cases[] = {
      {"Right Right Down Left Up Up Esc", {kRight, kRight, kDown, kLeft, kUp, kUp}},
      // To the top left corner and on against it: the sprite stays wholly on the screen.
      {"Up*26 Left*40 Space", repeated(40, kLeft, repeated(26, kUp))},
  };
  for (const Case& c : cases) {
    const std::vector<Byte>& scans = c.scans;
    // The positions the sprite takes, 4 pixels a key within 0-304 by 0-184, each once.
    std::vector<std::vector<Byte>> expected;
    int x = 152, y = 92;
    expected.push_back(SpriteScene(x, y));
    for (Byte scan : scans) {
      const int nx = std::clamp(x + (scan == kRight ? 4 : scan == kLeft ? -4 : 0), 0, 304);
      const int ny = std::clamp(y + (scan == kDown ? 4 : scan == kUp ? -4 : 0), 0, 184);
      if (nx == x && ny == y) continue;
      x = nx;
      y = ny;
      expected.push_back(SpriteScene(x, y));
    }
    const HeadlessRun run = RunHeadless(sprite::Main, c.keys);
    EXPECT_EQ(run.code, 0) << c.keys;
    auto first = std::find_if(run.frames.begin(), run.frames.end(),
                              [&](const Frame& frame) { return frame.picture.pixels == expected[0]; });
    ASSERT_NE(first, run.frames.end()) << c.keys;
    ASSERT_EQ(static_cast<std::size_t>(run.frames.end() - first), expected.size()) << c.keys;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(first[static_cast<std::ptrdiff_t>(i)].picture.pixels == expected[i]) << c.keys << ", frame " << i;
  }
}

// --- paint

TEST(PaintExample, StrokesInTheChosenColoursAndThePickerMarksTheChoice) {
  const HeadlessRun run = RunHeadless(paint::Main,
                              "press@1s:50,50 move@1200ms:100,50 move@1400ms:100,90 release@1600ms:100,90 "
                              "click@2s:125,190 press@2500ms:20,20 move@2700ms:60,60 release@2900ms:60,60 Esc@4s",
                              true);
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(run.frames.empty());
  // The strip: row 180 the rule, marked over the chosen swatch; below it 32 swatches.
  auto strip = [](std::vector<Byte>& pixels, int chosen) {
    for (int x = 0; x < 320; ++x) {
      pixels[static_cast<std::size_t>(180 * 320 + x)] = x / 10 == chosen ? 15 : 8;
      for (int y = 181; y < 200; ++y) pixels[static_cast<std::size_t>(y * 320 + x)] = paint::SwatchColour(x / 10);
    }
  };
  std::vector<Byte> empty(64000, 0);
  strip(empty, 15);
  std::vector<Byte> painted = empty;
  for (int x = 50; x <= 100; ++x) painted[static_cast<std::size_t>(50 * 320 + x)] = 15;
  for (int y = 50; y <= 90; ++y) painted[static_cast<std::size_t>(y * 320 + 100)] = 15;
  strip(painted, 12);
  for (int i = 0; i <= 40; ++i) painted[static_cast<std::size_t>((20 + i) * 320 + 20 + i)] = paint::SwatchColour(12);
  // The driver's arrow is in the picture: at the centre, where the reset put it, before
  // the first stroke, and where the last one left it at the end.
  testing_support::DrawArrow(empty.data(), 160, 100);
  testing_support::DrawArrow(painted.data(), 60, 60);

  const Frame* before = nullptr;
  for (const Frame& frame : run.frames)
    if (frame.time_ns < 1'000'000'000) before = &frame;
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->picture.pixels == empty) << "the screen before the first stroke";
  EXPECT_TRUE(run.frames.back().picture.pixels == painted) << "the screen at the end";
  EXPECT_EQ(paint::SwatchColour(12), 12);
  EXPECT_NE(paint::SwatchColour(16), paint::SwatchColour(17));
}

// --- tune

// The bars as they stand at a frame: the note playing bright, those played blue, those to
// come dark grey. Each bar is read at its lowest row drawn.
std::string Bars(const ScreenPicture& picture) {
  std::string bars;
  for (std::size_t i = 0; i < tune::Melody().size(); ++i) {
    const Byte colour = picture.pixels[149 * 320 + 25 + 18 * i + 6];
    bars += colour == 14 ? 'Y' : colour == 1 ? 'b' : colour == 8 ? '.' : '?';
  }
  return bars;
}

TEST(TuneExample, TheBarsFollowTheTickAndTheBoxBlinksUntilAKey) {
  const HeadlessRun run = RunHeadless(tune::Main, "auto");
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(run.frames.empty());
  // The bars step one note at a time, in order, each lit while its note plays: before it
  // the notes played, after it those to come.
  std::vector<std::size_t> lit;
  for (const Frame& frame : run.frames) {
    const std::string bars = Bars(frame.picture);
    const std::size_t playing = bars.find('Y');
    if (bars.find('?') != std::string::npos || playing == std::string::npos) continue;
    EXPECT_EQ(bars, std::string(playing, 'b') + "Y" + std::string(bars.size() - playing - 1, '.'));
    if (lit.empty() || lit.back() != playing) lit.push_back(playing);
  }
  ASSERT_EQ(lit.size(), tune::Melody().size());
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], i);
  EXPECT_EQ(Bars(run.frames.back().picture), std::string(tune::Melody().size(), 'b'));
  // Waiting for the key, the handler blinks the box every 9 ticks, 0.49 s: the auto key a
  // second into the wait sees it change twice or three times.
  int blinks = 0;
  Byte shown = 0;
  for (const Frame& frame : run.frames) {
    const Byte box = frame.picture.pixels[180 * 320 + 165];
    if (box != shown) ++blinks;
    shown = box;
  }
  EXPECT_GE(blinks, 2);
  EXPECT_LE(blinks, 4);
}

// --- recordings through the programs' entry

class ExampleRecording : public testing_support::CaptureDir {
 protected:
  int Run(void (*program)(), std::vector<std::string> words) {
    words.insert(words.begin(), "example");
    return testing_support::RunCaptured(platform::ProgramInfo{"example", "a test", ""}, std::move(words), program,
                                        errors_);
  }
  std::string errors_;
};

TEST_F(ExampleRecording, EachExampleRunsWithAutoKeysToZeroAndRecordsAValidGif) {
  struct Case {
    const char* name;
    void (*program)();
    int min_frames;
  };
  const Case cases[] = {
      {"plasma", plasma::Main, 20}, {"sprite", sprite::Main, 2}, {"paint", paint::Main, 2}, {"tune", tune::Main, 40}};
  for (const Case& c : cases) {
    const std::string gif_path = path(std::string(c.name) + ".gif");
    EXPECT_EQ(Run(c.program, {"--headless", "--keys", "auto", "--record", gif_path}), 0) << c.name << ": " << errors_;
    auto gif = testing_support::SlurpGif(gif_path);
    ASSERT_TRUE(gif) << c.name;
    EXPECT_GE(gif->ImageCount, c.min_frames) << c.name;
  }
}

// Only the DAC changes: entry 0, the colour of the whole cleared screen, every 100 ms.
void DacOnly() {
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  for (Byte level = 0; level < 60; level += 10) {
    platform::WaitMs(100);
    platform::OutPort(0x3C8, 0);
    platform::OutPort(0x3C9, level);
    platform::OutPort(0x3C9, 0);
    platform::OutPort(0x3C9, 0);
  }
  platform::WaitMs(100);
}

TEST_F(ExampleRecording, AProgramThatOnlyWritesTheDacRecordsNewFrames) {
  ASSERT_EQ(Run(DacOnly, {"--headless", "--record", path("dac.gif")}), 0) << errors_;
  auto gif = testing_support::SlurpGif(path("dac.gif"));
  ASSERT_TRUE(gif);
  // The cleared screen in black, then five reds (the first write, 0, changes nothing).
  EXPECT_EQ(gif->ImageCount, 6);
}

// The recorded sound has the pitches that the melody asks for, each note starting at a
// tick of the timer and lasting its ticks.
TEST_F(ExampleRecording, TheTunesRecordedNotesHaveThePitchesOfItsMelody) {
  ASSERT_EQ(Run(tune::Main, {"--headless", "--keys", "auto", "--record-audio", path("tune.wav")}), 0) << errors_;
  const auto samples = testing_support::ReadWav(path("tune.wav"));
  ASSERT_TRUE(samples);
  const auto onset = static_cast<std::size_t>(
      std::find_if(samples->begin(), samples->end(), [](std::int16_t s) { return s != 0; }) - samples->begin());
  constexpr double kSamplesPerTick = 65536.0 / 1193182.0 * 48000.0;
  // The first note begins at a tick.
  const double ticks_in = static_cast<double>(onset) / kSamplesPerTick;
  EXPECT_NEAR(ticks_in, std::round(ticks_in), 1.0 / kSamplesPerTick);
  for (std::size_t i = 0; i < tune::Melody().size(); ++i) {
    const tune::Note& note = tune::Melody()[i];
    const double start = static_cast<double>(onset) + tune::NoteStartTick(i) * kSamplesPerTick;
    const auto from = static_cast<std::size_t>(start + 0.25 * note.ticks * kSamplesPerTick);
    const auto to = static_cast<std::size_t>(start + 0.75 * (note.ticks - 1) * kSamplesPerTick);
    EXPECT_NEAR(testing_support::ZeroCrossingHz(*samples, from, to), note.hz, note.hz * 0.005) << "note " << i;
  }
}

}  // namespace
