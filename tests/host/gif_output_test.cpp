// The recording's one frame size: mode 13h doubled, text screens with the ninth column of
// each cell left out, changes carried as the part of the frame they cover, and a run that
// ends in text mode ending on its text screen.
#include <gtest/gtest.h>

#include <vector>

#include "capture_files.h"
#include "platform/capture/gif_output.h"
#include "platform/capture/gif_recorder.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::ScreenPicture;
using testing_support::CaptureDir;
using testing_support::SlurpGif;

constexpr int kWidth = platform::kRecordingWidth;
constexpr int kHeight = platform::kRecordingHeight;

// The frame as shown after each image of the file, every image drawn over the last.
std::vector<std::vector<Byte>> Composed(const GifFileType* gif) {
  std::vector<std::vector<Byte>> shown;
  std::vector<Byte> frame(static_cast<std::size_t>(gif->SWidth) * static_cast<std::size_t>(gif->SHeight), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y)
      for (int x = 0; x < desc.Width; ++x)
        frame[static_cast<std::size_t>((desc.Top + y) * gif->SWidth + desc.Left + x)] =
            image.RasterBits[y * desc.Width + x];
    shown.push_back(frame);
  }
  return shown;
}

ScreenPicture Pattern(int width, int height, int seed) {
  ScreenPicture picture{width, height, std::vector<Byte>(static_cast<std::size_t>(width * height)),
                        platform::kDefaultPalette};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<Byte>(x * 7 + y * 13 + seed);
  return picture;
}

// What the frame shows of `picture`, by the rule: mode 13h's pixels doubled, text cells as
// their first eight columns.
std::vector<Byte> Expected(const ScreenPicture& picture) {
  std::vector<Byte> frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool text = picture.width == 720;
      const int source_x = text ? x / 8 * 9 + x % 8 : x / 2;
      const int source_y = text ? y : y / 2;
      frame[static_cast<std::size_t>(y * kWidth + x)] =
          picture.pixels[static_cast<std::size_t>(source_y * picture.width + source_x)];
    }
  }
  return frame;
}

using GifOutputTest = CaptureDir;

// The output's layout is seen in plain frames: each the output's rectangle, in the DAC's
// colour numbers.
const platform::GifRecorderSettings kPlain{1, platform::GifFrameStyle::Plain};

TEST_F(GifOutputTest, EveryPictureIsLaidOutSharpOnOneFrameSize) {
  platform::GifRecorder recorder(path("run.gif"), 0, kWidth, kHeight, kPlain);
  platform::GifOutput output(recorder);
  const ScreenPicture text = Pattern(720, 400, 0);
  ScreenPicture graphics = Pattern(320, 200, 3);
  output.show(text, platform::RetraceTimeNs(1));
  output.show(graphics, platform::RetraceTimeNs(10));
  // A change in mode 13h: its 2 x 2 blocks, and nothing else.
  graphics.pixels[50 * 320 + 100] = 1;
  graphics.pixels[52 * 320 + 103] = 2;
  output.show_change(graphics, platform::ScreenChange{{100, 50, 4, 3}}, platform::RetraceTimeNs(20));
  ScreenPicture text_after = text;
  output.show(text_after, platform::RetraceTimeNs(30));
  // Columns 8 and 17 are ninth columns, left out: a change there alone shows nothing; one
  // from column 8 to 9 covers the first column of the second cell, in the rows given.
  text_after.pixels[5 * 720 + 8] = 0xEE;
  output.show_change(text_after, platform::ScreenChange{{8, 5, 1, 1}}, platform::RetraceTimeNs(40));
  text_after.pixels[6 * 720 + 9] = 0xEE;
  output.show_change(text_after, platform::ScreenChange{{8, 5, 2, 2}}, platform::RetraceTimeNs(50));
  output.finish(platform::RetraceTimeNs(60), text_after);

  auto gif = SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  ASSERT_EQ(gif->ImageCount, 5);
  const auto shown = Composed(gif.get());
  EXPECT_TRUE(shown[0] == Expected(text));
  EXPECT_TRUE(shown[1] == Expected(Pattern(320, 200, 3)));
  EXPECT_TRUE(shown[2] == Expected(graphics));
  const GifImageDesc& change = gif->SavedImages[2].ImageDesc;
  EXPECT_EQ((std::vector<int>{change.Left, change.Top, change.Width, change.Height}), (std::vector<int>{200, 100, 8, 6}));
  EXPECT_TRUE(shown[3] == Expected(text));
  EXPECT_TRUE(shown[4] == Expected(text_after));
  const GifImageDesc& cell = gif->SavedImages[4].ImageDesc;
  EXPECT_EQ((std::vector<int>{cell.Left, cell.Top, cell.Width, cell.Height}), (std::vector<int>{8, 5, 1, 2}));
}

// A host that hands every retrace to the sink, as the hosts do.
class SinkHost : public platform::Host {
 public:
  explicit SinkHost(platform::FrameBus& sink) : sink_(sink) {}
  void on_retrace(platform::Machine& machine) override { sink_.on_retrace(machine); }

 private:
  platform::FrameBus& sink_;
};

TEST_F(GifOutputTest, ARunThatEndsInTextModeEndsOnItsTextScreen) {
  testing_support::TestMachine pc;
  platform::FrameBus sink;
  platform::GifRecorder recorder(path("run.gif"), 0, kWidth, kHeight, kPlain);
  platform::GifOutput output(recorder);
  sink.add_output(output);
  SinkHost host(sink);
  pc->attach_host(&host);

  platform::WaitMs(50);  // the text screen at start
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  for (int i = 0; i < 3000; ++i) platform::VideoMemory()[i * 7] = static_cast<Byte>(i);
  platform::ChargeVideoWrites(3000);
  platform::WaitMs(200);
  regs.ax = 0x0003;
  platform::Intr(0x10, regs);
  pc->console_write("The end.");
  pc->attach_host(nullptr);
  ScreenPicture end;
  platform::ScanOut(pc.machine(), pc->retraces(), end);
  output.finish(pc->now_ns(), end);

  auto gif = SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
    EXPECT_TRUE(desc.Left + desc.Width <= kWidth && desc.Top + desc.Height <= kHeight) << "frame " << i;
  }
  ASSERT_GE(gif->ImageCount, 2);
  const auto shown = Composed(gif.get());
  EXPECT_TRUE(shown.back() == Expected(end)) << "the last frame is the text screen";
  EXPECT_TRUE(shown[shown.size() - 2] != Expected(end)) << "after the pictures of mode 13h";
}

}  // namespace
