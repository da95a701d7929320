// The GIF recorder: its frames, rectangles, delays and colour tables read back with giflib,
// and the file's life (an error at start, whole or absent).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture_files.h"
#include "platform/capture/dac.h"
#include "platform/capture/gif_frame.h"
#include "platform/capture/gif_recorder.h"
#include "platform/pc/machine.h"

namespace {

using testing_support::CaptureDir;
using testing_support::DelayCs;
using testing_support::SlurpGif;
using platform::Byte;
using platform::Palette;
using platform::RetraceTimeNs;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

using Screen = std::vector<Byte>;

Palette TestPalette(Byte shift) {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = platform::Rgb6{static_cast<Byte>((i + shift) % 64), static_cast<Byte>(i / 4),
                                static_cast<Byte>(63 - i % 64)};
  return palette;
}

void Fill(Screen& screen, int x, int y, int width, int height, Byte colour) {
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) screen[static_cast<std::size_t>(row * kWidth + column)] = colour;
}

// The screen as the viewer shows it in `palette`.
std::vector<std::uint32_t> Shown(const Screen& screen, const Palette& palette) {
  const platform::GifColours colours = platform::GifColoursOf(palette);
  std::vector<std::uint32_t> shown(screen.size());
  for (std::size_t i = 0; i < screen.size(); ++i) shown[i] = colours[screen[i]];
  return shown;
}

using GifRecorderTest = CaptureDir;

TEST_F(GifRecorderTest, OneFramePerChangeWithItsRectangleDelaysAndColours) {
  const Palette first = TestPalette(0);
  const Palette second = TestPalette(5);
  Screen screen(kWidth * kHeight, 0);
  std::vector<std::vector<std::uint32_t>> expected;  // the screen after each frame written

  platform::GifRecorder recorder(path("show.gif"), 0);
  recorder.add_frame(RetraceTimeNs(1), screen.data(), first);
  expected.push_back(Shown(screen, first));
  recorder.add_frame(RetraceTimeNs(2), screen.data(), first);  // unchanged: no frame
  screen[20 * kWidth + 10] = 3;
  recorder.add_frame(RetraceTimeNs(3), screen.data(), first);
  expected.push_back(Shown(screen, first));
  Fill(screen, 50, 50, 51, 51, 9);
  recorder.add_frame(RetraceTimeNs(10), screen.data(), first);
  expected.push_back(Shown(screen, first));
  recorder.add_frame(RetraceTimeNs(200), screen.data(), second);  // the palette alone changed
  screen[199 * kWidth + 319] = 4;
  // Only 1 cs later: it joins the frame of the palette change.
  recorder.add_frame(RetraceTimeNs(201), screen.data(), second);
  expected.push_back(Shown(screen, second));
  EXPECT_FALSE(std::filesystem::exists(path("show.gif"))) << "appears only when finished";
  recorder.finish(5'000'000'000, screen.data(), second);
  EXPECT_EQ(files(), std::vector<std::string>{"show.gif"});

  auto gif = SlurpGif(path("show.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  ASSERT_EQ(gif->ImageCount, 4);

  struct Frame {
    int x, y, width, height;
    int delay_cs;       // end in whole centiseconds minus the previous end
    bool local_colours;
  };
  const Frame frames[] = {
      {0, 0, 320, 200, 4, false},     // shown from 0 until retrace 3 at 42.8 ms
      {10, 20, 1, 1, 10, false},      // until retrace 10 at 142.7 ms
      {50, 50, 51, 51, 271, false},   // until retrace 200 at 2853.6 ms
      {0, 0, 320, 200, 215, true},    // a new palette changes every colour shown, with the
                                      // pixel after it 1 cs later; until the end at 5 s
  };
  const auto shown = testing_support::ShownFrames(path("show.gif"));
  ASSERT_EQ(shown.size(), 4u);
  int total_cs = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const Frame& want = frames[i];
    EXPECT_EQ(image.ImageDesc.Left, want.x) << "frame " << i;
    EXPECT_EQ(image.ImageDesc.Top, want.y) << "frame " << i;
    EXPECT_EQ(image.ImageDesc.Width, want.width) << "frame " << i;
    EXPECT_EQ(image.ImageDesc.Height, want.height) << "frame " << i;
    EXPECT_EQ(DelayCs(gif.get(), i), want.delay_cs) << "frame " << i;
    EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, want.local_colours) << "frame " << i;
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frames draw over each other";
    EXPECT_TRUE(shown[static_cast<std::size_t>(i)].screen == expected[static_cast<std::size_t>(i)])
        << "the screen after frame " << i;
    total_cs += DelayCs(gif.get(), i);
  }
  EXPECT_EQ(total_cs, 500) << "the delays add up to the recording's length";
  EXPECT_EQ(recorder.total_delay_cs(), 500u);
  EXPECT_EQ(recorder.frames_written(), 4);
}

// A palette that changes and comes back: the frame between carries its own table, the
// frame after uses the file's again, and the recorder keeps no table behind (the leak
// checker of the sanitizer builds holds it to that).
TEST_F(GifRecorderTest, APaletteThatComesBackUsesTheFilesTableAgain) {
  const Palette first = TestPalette(0);
  const Palette second = TestPalette(5);
  Screen screen(kWidth * kHeight, 0);
  platform::GifRecorder recorder(path("show.gif"), 0);
  recorder.add_frame(0, screen.data(), first);
  recorder.add_frame(100'000'000, screen.data(), second);
  recorder.add_frame(200'000'000, screen.data(), first);
  recorder.add_frame(300'000'000, screen.data(), second);
  recorder.finish(400'000'000, screen.data(), second);

  auto gif = SlurpGif(path("show.gif"));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->ImageCount, 4);
  EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
  EXPECT_NE(gif->SavedImages[1].ImageDesc.ColorMap, nullptr);
  EXPECT_EQ(gif->SavedImages[2].ImageDesc.ColorMap, nullptr);
  EXPECT_NE(gif->SavedImages[3].ImageDesc.ColorMap, nullptr);
  const auto shown = testing_support::ShownFrames(path("show.gif"));
  ASSERT_EQ(shown.size(), 4u);
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(shown[i].screen == Shown(screen, i % 2 == 0 ? first : second)) << "frame " << i;
}

// A change of one high DAC entry alone is a frame of its own: the palette is compared
// whole, not its first entries only.
TEST_F(GifRecorderTest, AChangeOfOneHighDacEntryIsAFrame) {
  Screen screen(kWidth * kHeight, 230);
  Palette palette = TestPalette(0);
  platform::GifRecorder recorder(path("show.gif"), 0);
  EXPECT_TRUE(recorder.add_frame(0, screen.data(), palette));
  palette[230] = platform::Rgb6{63, 0, 0};
  EXPECT_TRUE(recorder.add_frame(100'000'000, screen.data(), palette));
  recorder.finish(200'000'000, screen.data(), palette);
  auto gif = SlurpGif(path("show.gif"));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->ImageCount, 2);
  const auto shown = testing_support::ShownFrames(path("show.gif"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[1].screen == Shown(screen, palette));
}

TEST_F(GifRecorderTest, DelaysDoNotDriftOverManyRetraces) {
  // A change at every retrace, 1.43 cs apart: changes closer than 2 cs share a frame, so
  // the delays are 2 or 3 cs and still add up to the whole.
  Screen screen(kWidth * kHeight, 0);
  const Palette palette = TestPalette(0);
  platform::GifRecorder recorder(path("run.gif"), 0);
  constexpr std::uint64_t kRetraces = 7009;  // a little over 100 s
  for (std::uint64_t k = 1; k <= kRetraces; ++k) {
    screen[k % 64000] = static_cast<Byte>(k % 255 + 1);
    recorder.add_frame(RetraceTimeNs(k), screen.data(), palette);
  }
  recorder.finish(RetraceTimeNs(kRetraces + 1), screen.data(), palette);
  auto gif = SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  EXPECT_LT(gif->ImageCount, static_cast<int>(kRetraces));
  EXPECT_GT(gif->ImageCount, static_cast<int>(kRetraces) / 2);
  long total_cs = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    int delay = DelayCs(gif.get(), i);
    total_cs += delay;
    if (i > 0 && i + 1 < gif->ImageCount) {
      EXPECT_TRUE(delay == 2 || delay == 3) << "frame " << i << ": " << delay;
    }
  }
  EXPECT_EQ(static_cast<std::uint64_t>(total_cs), platform::GifCentiseconds(RetraceTimeNs(kRetraces + 1)));
}

TEST_F(GifRecorderTest, LongStillsAndRunsWithoutARetrace) {
  const Palette palette = TestPalette(0);
  Screen screen(kWidth * kHeight, 2);
  {
    // A still longer than one frame's longest delay (655.35 s) is carried on by a second frame.
    platform::GifRecorder recorder(path("still.gif"), 0);
    recorder.add_frame(RetraceTimeNs(1), screen.data(), palette);
    recorder.finish(700'000'000'000, screen.data(), palette);
    auto gif = SlurpGif(path("still.gif"));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(DelayCs(gif.get(), 0), 65535);
    EXPECT_EQ(DelayCs(gif.get(), 1), 70000 - 65535);
    EXPECT_TRUE(testing_support::ShownFrames(path("still.gif"))[1].screen == Shown(screen, palette)) << "the still goes on";
  }
  {
    // A run that ends before its first retrace still gives a picture, its screen at the end;
    // a recording that starts late counts from its start.
    platform::GifRecorder recorder(path("short.gif"), 1'000'000'000);
    recorder.finish(1'005'000'000, screen.data(), palette);
    auto gif = SlurpGif(path("short.gif"));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 1);
    EXPECT_EQ(DelayCs(gif.get(), 0), 0);
    EXPECT_TRUE(testing_support::ShownFrames(path("short.gif"))[0].screen == Shown(screen, palette));
  }
}

TEST_F(GifRecorderTest, AFileThatCannotBeWrittenFailsAtStart) {
  std::filesystem::create_directory(path("taken"));
  struct Case {
    std::string target;
    const char* reason;
  };
  const Case cases[] = {{path("missing/show.gif"), "No such file or directory"}, {path("taken"), "Is a directory"}};
  for (const Case& c : cases) {
    try {
      platform::GifRecorder recorder(c.target, 0);
      ADD_FAILURE() << "opened " << c.target;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot write " + c.target + ": " + c.reason), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(files(), std::vector<std::string>{"taken"});
}

// Records a few frames into `target` with the files of the process limited to 200 bytes
// and SIGXFSZ ignored, so that a write past the limit fails with EFBIG as one on a full
// disk fails with ENOSPC; exits with 1 after printing the error, or with 0.
[[noreturn]] void RecordWithFilesLimited(const std::string& target, bool noise) {
  const rlimit limit{200, 200};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);
  Screen screen(kWidth * kHeight, 1);
  for (std::size_t i = 0; noise && i < screen.size(); ++i) screen[i] = static_cast<Byte>(i * 7919 >> 3);
  try {
    platform::GifRecorder recorder(target, 0);
    for (std::uint64_t k = 1; k <= 3; ++k) {
      screen[k] = 9;
      recorder.add_frame(RetraceTimeNs(4 * k), screen.data(), TestPalette(0));
    }
    recorder.finish(RetraceTimeNs(20), screen.data(), TestPalette(0));
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::exit(1);
  }
  std::exit(0);
}

// Writes that the system refuses, in a child process of the test's own: a still screen
// stays in the file's buffer until the close, a noisy one overflows it as its frames are
// written. Either way the reason is the system's and no file is left.
TEST_F(GifRecorderTest, AWriteThatFailsReportsTheSystemsReasonDuringTheRunOrAtTheClose) {
  struct Case {
    const char* name;
    bool noise;
    const char* reason;  // a pattern
  };
  const Case cases[] = {{"still.gif", false, "still\\.gif: File too large"},
                        {"noise.gif", true, "noise\\.gif: a frame: File too large"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(RecordWithFilesLimited(path(c.name), c.noise), ::testing::ExitedWithCode(1),
                std::string("cannot write .*") + c.reason);
    EXPECT_TRUE(files().empty()) << c.name;
  }
}

TEST_F(GifRecorderTest, AnUnfinishedRecordingLeavesNoFile) {
  Screen screen(kWidth * kHeight, 1);
  {
    platform::GifRecorder recorder(path("show.gif"), 0);
    recorder.add_frame(RetraceTimeNs(1), screen.data(), TestPalette(0));
    ASSERT_EQ(files().size(), 1u);
    const std::string part = files()[0];
    EXPECT_TRUE(part.size() == std::string("show.gif.12345678.part").size() && part.rfind("show.gif.", 0) == 0 &&
                part.substr(part.size() - 5) == ".part")
        << part << ": written beside the target";
  }
  EXPECT_TRUE(files().empty());
}

}  // namespace
