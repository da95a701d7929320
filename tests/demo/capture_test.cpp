// The show's captures: its recording pinned (each frame's delay, rectangle, colours and
// pixels; a change in how frames are found or encoded must leave these exactly as they
// are), and the snapshots of its last picture and of the screen it ends on.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "capture_files.h"
#include "demo/frame.h"
#include "platform/capture/dac.h"
#include "platform/run_program.h"
#include "platform/pc/machine.h"
#include "platform/video/scan_out.h"
#include "run_captured.h"

namespace {

using testing_support::CaptureDir;
using testing_support::DelayCs;
using testing_support::ReadIndexedPng;
using testing_support::SlurpGif;

// FNV-1a, 64 bits.
class Digest {
 public:
  void add(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) add_byte(static_cast<unsigned char>(value >> (8 * i)));
  }
  void add_byte(unsigned char byte) {
    hash_ ^= byte;
    hash_ *= 0x100000001b3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Runs the demo with the command line `words` (its name first); standard error goes to
// `errors`, standard output is dropped.
int RunDemo(std::vector<std::string> words, std::string& errors) {
  return testing_support::RunCaptured(platform::ProgramInfo{"demo", "the show", ""}, std::move(words), demo::Main,
                                      errors, true);
}

struct Pinned {
  const char* name;
  std::vector<std::string> words;
  int frames;                   // all frames of the recording
  int text_from;                // the first frame of the text screen after the close
  std::uint64_t delays;         // digest of the delays alone
  std::uint64_t frames_digest;  // delays and the pictures shown, at the show's resolution
};

void PrintTo(const Pinned& pinned, std::ostream* out) { *out << pinned.name; }

class ShowRecordingTest : public CaptureDir, public ::testing::WithParamInterface<Pinned> {};

// The frames are read at the show's own resolution: a recording whose frames are the show's
// pixels scaled by a whole factor gives the same digest.
TEST_P(ShowRecordingTest, FramesAndDelaysStayAsPinned) {
  const Pinned& pinned = GetParam();
  std::vector<std::string> words{"demo", "--headless", "--keys", "auto", "--record", path("show.gif")};
  words.insert(words.end(), pinned.words.begin(), pinned.words.end());
  std::string errors;
  ASSERT_EQ(RunDemo(words, errors), 0) << errors;

  auto gif = SlurpGif(path("show.gif"));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->SWidth % 320, 0);
  const int scale = gif->SWidth / 320;
  ASSERT_EQ(gif->SHeight, 200 * scale);

  // Frame 0 is the text screen the run starts on, frames from text_from the one it ends on:
  // their cells are 8 dots wide, the show's pixels between them 2 x 2 blocks. The frames
  // are digested as a viewer shows them, whatever the file's numbering of the colours.
  const auto shown = testing_support::ShownFrames(path("show.gif"));
  ASSERT_EQ(static_cast<int>(shown.size()), pinned.frames);
  Digest delays;
  Digest frames;
  int undoubled = 0;  // pixels that differ from the top left one of their block
  const auto width = static_cast<std::size_t>(gif->SWidth);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    delays.add(static_cast<std::uint64_t>(shown[i].delay_cs));
    frames.add(static_cast<std::uint64_t>(shown[i].delay_cs));
    const std::vector<std::uint32_t>& screen = shown[i].screen;
    const bool text = i == 0 || static_cast<int>(i) >= pinned.text_from;
    const std::size_t step = text ? 1 : static_cast<std::size_t>(scale);
    for (std::size_t y = 0; y < screen.size() / width; y += step)
      for (std::size_t x = 0; x < width; x += step) frames.add(screen[y * width + x]);
    if (text) continue;
    for (std::size_t p = 0; p < screen.size(); ++p) {
      const std::size_t y = p / width;
      const std::size_t x = p % width;
      undoubled += screen[p] != screen[(y - y % step) * width + x - x % step];
    }
  }
  EXPECT_EQ(undoubled, 0) << "each pixel of the show is a block of " << scale << " x " << scale;
  EXPECT_EQ(delays.value(), pinned.delays) << std::hex << delays.value();
  EXPECT_EQ(frames.value(), pinned.frames_digest) << std::hex << frames.value();
}

using ShowSnapshotTest = CaptureDir;

// close.png is the last picture of the show, end.png the screen the show ends on: the text
// screen, at its size and with the text mode's colours.
TEST_F(ShowSnapshotTest, EndIsTheTextScreenAfterTheClose) {
  std::string errors;
  ASSERT_EQ(RunDemo({"demo", "--headless", "--keys", "auto", "--snapshot", path("snap")}, errors), 0) << errors;
  EXPECT_NE(errors.find("the last is " + path("snap/end.png")), std::string::npos) << errors;

  platform::Machine text_machine;
  platform::Registers regs;
  regs.ax = 0x0003;
  text_machine.interrupt(0x10, regs);
  platform::ScreenPicture text;
  platform::ScanOut(text_machine, 0, text);

  auto close = ReadIndexedPng(path("snap/close.png"));
  auto end = ReadIndexedPng(path("snap/end.png"));
  EXPECT_EQ(close.width, 320);
  EXPECT_EQ(close.height, 200);
  EXPECT_EQ(end.width, text.width);
  EXPECT_EQ(end.height, text.height);
  for (const auto* image : {&close, &end}) {
    EXPECT_EQ(image->colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image->bit_depth, 8);
    EXPECT_EQ(image->palette.size(), 256u);
  }
  ASSERT_EQ(end.palette.size(), 256u);
  // The text mode loads entries 0-63; the rest keep what the show left in them.
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(end.palette[i].red, platform::Dac6To8(text.palette[i].r)) << i;
    EXPECT_EQ(end.palette[i].green, platform::Dac6To8(text.palette[i].g)) << i;
    EXPECT_EQ(end.palette[i].blue, platform::Dac6To8(text.palette[i].b)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Show, ShowRecordingTest,
                         ::testing::Values(Pinned{"Direct", {}, 389, 387, 0xdda076834725b7a1, 0x119477d097fba29c},
                                           Pinned{"Bios", {"/b"}, 850, 848, 0x6a33818ff532e6f5, 0xc8f7c8c024f253a8}),
                         [](const ::testing::TestParamInfo<Pinned>& param) { return std::string(param.param.name); });

}  // namespace
