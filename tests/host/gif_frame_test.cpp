// The recorder's small frames: each program's recording shows, frame by frame and delay by
// delay, what its plain frames show, in fewer bytes; a recording is the same file whatever
// the number of threads that compress it; and the thread count's setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture_files.h"
#include "demo/frame.h"
#include "palview/viewer.h"
#include "plasma/plasma.h"
#include "platform/capture/gif_output.h"
#include "platform/capture/gif_recorder.h"
#include "platform/run/key_script.h"
#include "platform/run/session.h"
#include "platform/pc/machine.h"
#include "test_session.h"

namespace {

using platform::Byte;
using platform::GifFrameStyle;
using platform::GifRecorderSettings;
using testing_support::CaptureDir;
using testing_support::ShownFrames;

// A file that cannot be opened gives an empty string, not an error, so a caller that compares two
// files must first check that one of them holds something.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GifRecorderSettings Settings(int threads, GifFrameStyle style = GifFrameStyle::Smallest) {
  return GifRecorderSettings{threads, style};
}

struct ProgramCase {
  const char* name;
  void (*program)();
  const char* command_line;
  const char* keys;
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of the
// struct's raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class GifFramesTest : public CaptureDir, public ::testing::WithParamInterface<ProgramCase> {};

// One run recorded twice, in plain and in small frames, as `demo --record` records it.
TEST_P(GifFramesTest, TheSmallFramesShowWhatThePlainFramesShow) {
  const ProgramCase& c = GetParam();
  std::string error;
  const auto keys = platform::ParseKeyScript(c.keys, error);
  ASSERT_TRUE(keys) << error;
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;
  config.command_line = c.command_line;
  platform::Session session(testing_support::Headless(*keys, config), std::make_unique<platform::StringConsoleSink>());
  // Both recorders hang on the same session, so they see the same retraces and the comparison does
  // not rest on two runs being alike. The small one also compresses on three threads, the plain
  // one on a single thread.
  platform::GifRecorder plain(path("plain.gif"), 0, platform::kRecordingWidth, platform::kRecordingHeight,
                              Settings(1, GifFrameStyle::Plain));
  platform::GifRecorder small(path("small.gif"), 0, platform::kRecordingWidth, platform::kRecordingHeight,
                              Settings(3));
  platform::GifOutput plain_output(plain);
  platform::GifOutput small_output(small);
  session.frames().add_output(plain_output);
  session.frames().add_output(small_output);
  // Nothing here calls finish on the recorders: the files must be whole by the time run returns,
  // as they are read straight after it.
  session.run(c.program);

  const auto plain_frames = ShownFrames(path("plain.gif"));
  const auto small_frames = ShownFrames(path("small.gif"));
  // Without a lower bound, two recordings that are nearly empty would agree and prove nothing.
  ASSERT_GT(plain_frames.size(), 10u);
  ASSERT_EQ(small_frames.size(), plain_frames.size());
  for (std::size_t i = 0; i < plain_frames.size(); ++i) {
    ASSERT_EQ(small_frames[i].delay_cs, plain_frames[i].delay_cs) << "frame " << i;
    // Compared inside ASSERT_TRUE, so a mismatch reports the frame's number and not two screens of
    // pixels.
    ASSERT_TRUE(small_frames[i].screen == plain_frames[i].screen) << "frame " << i;
  }
  EXPECT_LT(std::filesystem::file_size(path("small.gif")), std::filesystem::file_size(path("plain.gif")));
}

// The last argument names each test after its case; GoogleTest needs these names to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Programs, GifFramesTest,
                         ::testing::Values(ProgramCase{"Show", demo::Main, "", "auto"},
                                           ProgramCase{"ShowThroughTheBios", demo::Main, "/b", "auto"},
                                           ProgramCase{"Palview", palview::Main, "", "auto"},
                                           ProgramCase{"Plasma", plasma::Main, "", "Esc@3s"}),
                         [](const ::testing::TestParamInfo<ProgramCase>& param) { return std::string(param.param.name); });

using GifThreadsTest = CaptureDir;

// A recording long enough to be written as it goes: a picture of 128 colours whose palette
// turns at every frame, a box moving over it, and stills between. The frames are compressed
// on this thread alone and on 2 and 7 threads.
TEST_F(GifThreadsTest, TheFileIsTheSameWhateverTheNumberOfThreads) {
  auto record = [this](const std::string& name, GifRecorderSettings settings) {
    std::vector<Byte> screen(320 * 200);
    // Blocks of 8 by 5 pixels whose colour rises to the right and downwards, from 0 to 39 + 39 =
    // 78, which leaves the box's 100 to 119 free.
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<Byte>((i % 320 / 8 + i / 320 / 5) % 128);
    platform::GifRecorder recorder(path(name), 0, 320, 200, settings);
    platform::Palette palette{};
    for (std::uint64_t k = 1; k <= 300; ++k) {
      for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = platform::Rgb6{static_cast<Byte>((i + k) % 64), static_cast<Byte>(i / 4 % 64), static_cast<Byte>(k % 64)};
      // An offset, not a coordinate: the box starts at row k % 150 and column k. From k = 281 its
      // right edge runs over into the next row, but it ends by row 189 at the lowest and so stays
      // inside the 200 rows.
      const std::size_t box = k % 150 * 320 + k;
      for (std::size_t row = 0; row < 40; ++row)
        for (std::size_t x = 0; x < 40; ++x) screen[box + row * 320 + x] = static_cast<Byte>(k % 7 == 0 ? 5 : 100 + row / 2);
      // Frames are 3 retraces apart, with a still of 400 more at every 50th: k = 49 falls on
      // retrace 147 and k = 50 on 550. The last falls on 3300, before the finish at 3500.
      recorder.add_frame(platform::RetraceTimeNs(3 * k + k / 50 * 400), screen.data(), palette);
    }
    recorder.finish(platform::RetraceTimeNs(3500), screen.data(), palette);
  };
  record("plain.gif", Settings(1, GifFrameStyle::Plain));
  record("one.gif", Settings(1));
  record("two.gif", Settings(2));
  record("seven.gif", Settings(7));
  const std::string one = Bytes(path("one.gif"));
  // Bytes gives an empty string for a missing file, and empty files would pass the comparisons
  // below.
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(Bytes(path("two.gif")) == one);
  EXPECT_TRUE(Bytes(path("seven.gif")) == one);
  EXPECT_TRUE(ShownFrames(path("one.gif")) == ShownFrames(path("plain.gif")));
  // Byte 10 follows the 6-byte signature and two 16-bit sizes. Its low three bits hold n for a
  // colour table of 2^(n+1) entries, so 6 means 128.
  EXPECT_EQ(one[10] & 7, 6) << "the file's table cut to the 128 colours used";
}

TEST(GifThreadsSetting, FromTheEnvironment) {
  struct Case {
    const char* value;
    int count;  // 0: refused
  };
  // The range's two ends and the values just outside them, then text that a lenient number parser
  // would accept in part: digits with a tail, or a space in front.
  const Case cases[] = {{"1", 1},  {"12", 12},   {"64", 64}, {"0", 0},  {"65", 0},
                        {"four", 0}, {"3x", 0}, {"-2", 0},  {" 2", 0}};
  for (const Case& c : cases) {
    setenv("LUMARC_GIF_THREADS", c.value, 1);
    if (c.count == 0)
      EXPECT_THROW(platform::GifThreadsFromEnvironment(), std::runtime_error) << c.value;
    else
      EXPECT_EQ(platform::GifThreadsFromEnvironment(), c.count) << c.value;
  }
  // Unset for the automatic count below, and so that no later test in this process inherits the
  // last value set.
  unsetenv("LUMARC_GIF_THREADS");
  const int automatic = platform::GifThreadsFromEnvironment();
  EXPECT_TRUE(automatic >= 1 && automatic <= 8) << automatic;
}

}  // namespace
