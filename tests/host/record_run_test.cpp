// A program run with --record and --snapshot through the programs' entry: the recording
// follows the run's pace and length, survives an interruption whole, and fails at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "capture_files.h"
#include "mouse_arrow.h"
#include "platform/capture/gif_frame.h"
#include "platform/pc/video_data.h"
#include "platform/run_program.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "run_captured.h"

namespace {

using testing_support::CaptureDir;
using testing_support::DelayCs;
using testing_support::SlurpGif;

bool program_ran = false;
bool stop_midway = false;
int signal_midway = 0;  // a signal that the program raises where it would stop

// At the 386's pace: a mode set (30 ms), a 51x51 box column by column (15.606 ms), a
// second's pause, one pixel, half a second's pause: 1545.612 ms in all.
void TinyShow() {
  program_ran = true;
  platform::Registers regs;
  regs.set_ah(0x00);
  regs.set_al(0x13);
  platform::Intr(0x10, regs);
  for (int x = 50; x <= 100; ++x) {
    for (int y = 50; y <= 100; ++y) platform::VideoMemory()[y * 320 + x] = static_cast<platform::Byte>(x);
    platform::ChargeVideoWrites(51);
  }
  if (stop_midway) platform::CurrentMachine().request_stop();  // as SIGINT does
  if (signal_midway != 0) std::raise(signal_midway);
  platform::WaitMs(1000);
  platform::VideoMemory()[0] = 15;
  platform::ChargeVideoWrites(1);
  platform::WaitMs(500);
}

// Mode 13h filled with colour 3 and the mouse pointer shown, then a second in steps of
// 10 ms, at whose ends the host's times come.
void PointerShow() {
  program_ran = true;
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  std::fill_n(platform::VideoMemory(), platform::kScreenBytes, platform::Byte{3});
  platform::ChargeVideoWrites(platform::kScreenBytes);
  regs.ax = 0x0000;
  platform::Intr(0x33, regs);
  regs.ax = 0x0001;
  platform::Intr(0x33, regs);
  for (int step = 0; step < 100; ++step) platform::WaitMs(10);
}

class RecordRunTest : public CaptureDir {
 protected:
  int Run(std::vector<std::string> options) {
    std::vector<std::string> words{"tiny"};
    words.insert(words.end(), options.begin(), options.end());
    program_ran = false;
    return testing_support::RunCaptured(platform::ProgramInfo{"tiny", "a test", ""}, std::move(words), TinyShow,
                                        errors_);
  }
  void TearDown() override {
    stop_midway = false;
    signal_midway = 0;
    CaptureDir::TearDown();
  }
  std::string errors_;
};

TEST_F(RecordRunTest, TheRecordingFollowsTheRunsPaceAndLength) {
  ASSERT_EQ(Run({"--headless", "--record", path("run.gif")}), 0) << errors_;
  EXPECT_NE(errors_.find("recorded " + path("run.gif") + ": 3 frames, 1.54 s"), std::string::npos) << errors_;
  auto gif = SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  // The cleared screen; the box, which retraces 3 (42.8 ms) and 4 (57.1 ms) show in two
  // parts only 1 cs apart, so in one frame; then the pixel at retrace 74 (1055.8 ms). Each
  // pixel of mode 13h is 2 x 2 in the recording.
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 400);
  ASSERT_EQ(gif->ImageCount, 3);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Left, 100);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Width, 102);
  EXPECT_EQ(gif->SavedImages[2].ImageDesc.Width, 2);
  const int delays[] = {4, 101, 49};  // ends at 4, 105 and 154 cs
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DelayCs(gif.get(), i), delays[i]) << "frame " << i;
}

TEST_F(RecordRunTest, TheMousePointerIsInTheSnapshotsAndTheRecording) {
  std::filesystem::create_directories(path("snaps"));
  ASSERT_EQ(testing_support::RunCaptured(platform::ProgramInfo{"pointer", "a test", ""},
                                         {"pointer", "--headless", "--speed", "max", "--keys", "move@500ms:100,50", "--snapshot-at",
                                          "250ms,750ms", "--snapshot", path("snaps"), "--record", path("run.gif")},
                                         PointerShow, errors_),
            0)
      << errors_;
  // The screen with the arrow at the reset's place, then where the host's pointer went.
  std::vector<platform::Byte> centred(platform::kScreenBytes, 3), moved(platform::kScreenBytes, 3);
  testing_support::DrawArrow(centred.data(), 160, 100);
  testing_support::DrawArrow(moved.data(), 100, 50);
  EXPECT_TRUE(testing_support::ReadIndexedPng(path("snaps/t-000250ms.png")).pixels == centred);
  EXPECT_TRUE(testing_support::ReadIndexedPng(path("snaps/t-000750ms.png")).pixels == moved);

  // The recording's frames as shown, each pixel of mode 13h 2 x 2 in them, in the colours
  // of mode 13h's palette.
  const auto frames = testing_support::ShownFrames(path("run.gif"));
  ASSERT_FALSE(frames.empty());
  const platform::GifColours colours = platform::GifColoursOf(platform::kDefaultPalette);
  auto in_colours = [&colours](std::vector<platform::Byte>& screen) {
    std::vector<std::uint32_t> shown;
    for (platform::Byte pixel : screen) shown.push_back(colours[pixel]);
    return shown;
  };
  std::vector<std::vector<std::uint32_t>> screens;
  for (const testing_support::ShownFrame& frame : frames) {
    std::vector<std::uint32_t> screen;
    for (int y = 0; y < 400; y += 2)
      for (int x = 0; x < 640; x += 2) screen.push_back(frame.screen[static_cast<std::size_t>(y * 640 + x)]);
    screens.push_back(screen);
  }
  EXPECT_NE(std::find(screens.begin(), screens.end(), in_colours(centred)), screens.end()) << "the arrow at the centre";
  EXPECT_TRUE(screens.back() == in_colours(moved)) << "the arrow where the pointer went";
}

TEST_F(RecordRunTest, AnInterruptedRunLeavesAWholeRecording) {
  stop_midway = true;
  EXPECT_EQ(Run({"--headless", "--record", path("run.gif")}), 255);
  EXPECT_EQ(files(), std::vector<std::string>{"run.gif"});
  auto gif = SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  // The stop is acted on at the next retrace, which is then not shown: the cleared screen and
  // the box as far as retrace 3 saw it, shown until the stop at 1045.6 ms; then the screen at
  // the stop, the whole box, for the 2 cs that viewers show.
  ASSERT_EQ(gif->ImageCount, 3);
  EXPECT_EQ(DelayCs(gif.get(), 1), 100);
  EXPECT_EQ(DelayCs(gif.get(), 2), 2);
}

TEST_F(RecordRunTest, EveryStopSignalEndsTheRunAtOnceWithItsRecordingWhole) {
  const struct {
    int signal;
    const char* file;
  } cases[] = {{SIGINT, "int.gif"}, {SIGTERM, "term.gif"}, {SIGHUP, "hup.gif"}, {SIGQUIT, "quit.gif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    signal_midway = c.signal;
    EXPECT_EQ(Run({"--headless", "--record", path(c.file)}), 255) << errors_;
    auto gif = SlurpGif(path(c.file));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 3);
    EXPECT_LT(DelayCs(gif.get(), 0) + DelayCs(gif.get(), 1) + DelayCs(gif.get(), 2), 110)
        << "ended at the signal, not after the last pause";
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"hup.gif", "int.gif", "quit.gif", "term.gif"})) << "no .part left";
}

TEST_F(RecordRunTest, ASnapshotThatCannotBeWrittenEndsTheRunWithAnError) {
  // Due at once, before the program's first step; /proc/self takes no files, even for root.
  EXPECT_EQ(Run({"--headless", "--snapshot-at", "0ms", "--snapshot", "/proc/self"}), platform::kExitFailure);
  EXPECT_NE(errors_.find("tiny: cannot write /proc/self/t-000000ms.png"), std::string::npos) << errors_;
}

TEST_F(RecordRunTest, ARecordingThatCannotBeWrittenStopsTheRunAtStart) {
  EXPECT_EQ(Run({"--headless", "--record", path("missing/run.gif")}), platform::kExitFailure);
  EXPECT_FALSE(program_ran);
  EXPECT_NE(errors_.find("tiny: cannot write " + path("missing/run.gif") + ": No such file or directory"),
            std::string::npos)
      << errors_;
}


// What is at a name that is not a regular file stays there: it is never swapped for the
// recording, and the run stops before the show.
TEST_F(RecordRunTest, ATargetThatIsNotARegularFileIsRefusedAtStart) {
  testing_support::WriteText(path("victim.txt"), "keep");
  std::filesystem::create_symlink(path("victim.txt"), path("link.gif"));
  std::filesystem::create_symlink(path("nowhere.txt"), path("dangling.gif"));
  ASSERT_EQ(mkfifo(path("fifo.gif").c_str(), 0666), 0);
  for (const char* name : {"link.gif", "dangling.gif", "fifo.gif"}) {
    const auto before = std::filesystem::symlink_status(path(name)).type();
    EXPECT_EQ(Run({"--headless", "--record", path(name)}), platform::kExitFailure) << name;
    EXPECT_FALSE(program_ran) << name;
    EXPECT_NE(errors_.find("tiny: cannot write " + path(name) + ": not a regular file"), std::string::npos)
        << errors_;
    EXPECT_EQ(std::filesystem::symlink_status(path(name)).type(), before) << name;
  }
  EXPECT_EQ(testing_support::ReadText(path("victim.txt")), "keep");
  EXPECT_EQ(files(), (std::vector<std::string>{"dangling.gif", "fifo.gif", "link.gif", "victim.txt"}));
}

// A link planted where a temporary file might go is never followed: temporary files are
// new files under names nobody can guess, and they get the permissions of any new file.
TEST_F(RecordRunTest, TemporaryFilesFollowNoPlantedLink) {
  testing_support::WriteText(path("victim.txt"), "keep");
  std::filesystem::create_directories(path("shots"));
  std::filesystem::create_directories(path("snaps"));
  for (const std::string& planted :
       {path("run.gif.part"), path("snaps/close.png.part"), path("snaps/t-000000ms.png.part"),
        path("shots/.tiny-screenshot-" + std::to_string(getpid()) + ".png.part")})
    std::filesystem::create_symlink(path("victim.txt"), planted);
  const mode_t old_mask = umask(027);
  const int code = Run({"--headless", "--record", path("run.gif"), "--snapshot-at", "0ms", "--snapshot",
                        path("snaps")});
  const int screenshots = Run({"--headless", "--capture-dir", path("shots"), "--snapshot-at", "0ms", "--screenshots"});
  umask(old_mask);
  EXPECT_EQ(code, 0) << errors_;
  EXPECT_EQ(screenshots, 0) << errors_;
  EXPECT_EQ(testing_support::ReadText(path("victim.txt")), "keep");
  EXPECT_TRUE(SlurpGif(path("run.gif")));
  for (const char* made : {"run.gif", "snaps/t-000000ms.png", "shots/tiny-0001.png"}) {
    struct stat made_stat{};
    ASSERT_EQ(lstat(path(made).c_str(), &made_stat), 0) << made;
    EXPECT_TRUE(S_ISREG(made_stat.st_mode)) << made;
    EXPECT_EQ(made_stat.st_mode & 0777, 0640u) << made;
  }
}

TEST_F(RecordRunTest, ScreenshotsSavesNumberedPairsIntoTheCaptureDirectory) {
  std::string shots = path("shots");
  ASSERT_EQ(Run({"--headless", "--capture-dir", shots, "--snapshot-at", "20ms,1100ms", "--screenshots"}), 0) << errors_;
  ASSERT_EQ(Run({"--headless", "--capture-dir", shots, "--snapshot-at", "1100ms", "--screenshots"}), 0) << errors_;
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) saved.push_back(entry.path().filename());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"tiny-0001-4x3.png", "tiny-0001.png", "tiny-0002-4x3.png",
                                             "tiny-0002.png", "tiny-0003-4x3.png", "tiny-0003.png"}));
  EXPECT_EQ(testing_support::ReadIndexedPng(shots + "/tiny-0003.png").pixels[0], 15) << "taken at 1100 ms";
}

}  // namespace
