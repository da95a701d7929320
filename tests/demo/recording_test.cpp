// The show's recording, pinned: each frame's delay, rectangle, colours and pixels. A
// change in how frames are found or encoded must leave these exactly as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "capture_files.h"
#include "demo/frame.h"
#include "platform/host/run_program.h"

namespace {

using testing_support::CaptureDir;
using testing_support::DelayCs;
using testing_support::SlurpGif;

// FNV-1a, 64 bits.
class Digest {
 public:
  // Feeds the value's eight bytes through add_byte, lowest first. The shifts fix that order, so
  // the digest is the same whatever the host's byte order: 320 (140h) goes in as 40h, 01h and six
  // zeros.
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

void AddColours(Digest& digest, const ColorMapObject* map) {
  // The count goes in ahead of the entries, so maps of different lengths differ from the start; a
  // null map adds just a 0.
  digest.add(map ? static_cast<std::uint64_t>(map->ColorCount) : 0);
  if (!map) return;
  for (int i = 0; i < map->ColorCount; ++i) {
    digest.add_byte(map->Colors[i].Red);
    digest.add_byte(map->Colors[i].Green);
    digest.add_byte(map->Colors[i].Blue);
  }
}

struct Pinned {
  const char* name;
  std::vector<std::string> words;
  int frames;
  std::uint64_t delays;       // digest of the delays alone
  std::uint64_t frames_digest;  // delays, rectangles, colours and pixels of every frame
  std::uint64_t file_digest;    // the file's bytes
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Pinned& pinned, std::ostream* out) { *out << pinned.name; }

class ShowRecordingTest : public CaptureDir, public ::testing::WithParamInterface<Pinned> {};

// The frames are read at the show's own resolution: a recording whose frames are the show's
// pixels scaled by a whole factor gives the same digest.
TEST_P(ShowRecordingTest, FramesAndDelaysStayAsPinned) {
  const Pinned& pinned = GetParam();
  std::vector<std::string> words{"demo", "--headless", "--keys", "auto", "--record", path("show.gif")};
  words.insert(words.end(), pinned.words.begin(), pinned.words.end());
  std::vector<char*> argv;
  // argv points into the strings' own storage, so words must not grow or change from here until
  // RunProgram returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int code = platform::RunProgram(platform::ProgramInfo{"demo", "the show", ""}, static_cast<int>(words.size()),
                                  argv.data(), demo::Main);
  ::testing::internal::GetCapturedStdout();
  // Both captures end before the first assertion, which would otherwise return with the streams
  // still redirected.
  std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0) << errors;

  auto gif = SlurpGif(path("show.gif"));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->SWidth % 320, 0);
  // A 960-pixel-wide recording gives 3, and its height must then be 600.
  const int scale = gif->SWidth / 320;
  ASSERT_EQ(gif->SHeight, 200 * scale);

  Digest delays;
  Digest frames;
  AddColours(frames, gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; ++i) {
    delays.add(static_cast<std::uint64_t>(DelayCs(gif.get(), i)));
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    // Checked before the divisions below, which would round a stray edge away: at scale 3, a left
    // of 7 would count as 2, just like 6.
    ASSERT_TRUE(desc.Left % scale == 0 && desc.Top % scale == 0 && desc.Width % scale == 0 &&
                desc.Height % scale == 0)
        << "frame " << i;
    // The delay enters both digests. When only the frames' digest differs, the timing held and a
    // rectangle, colour or pixel changed.
    frames.add(static_cast<std::uint64_t>(DelayCs(gif.get(), i)));
    for (int value : {desc.Left, desc.Top, desc.Width, desc.Height}) frames.add(static_cast<std::uint64_t>(value / scale));
    AddColours(frames, desc.ColorMap);
    // Takes the top left pixel of each scale by scale block, so a full 640x400 frame adds 64000
    // bytes, as a 320x200 one does.
    for (int y = 0; y < desc.Height; y += scale)
      for (int x = 0; x < desc.Width; x += scale) frames.add_byte(image.RasterBits[y * desc.Width + x]);
  }
  EXPECT_EQ(gif->ImageCount, pinned.frames);
  Digest file;
  std::ifstream in(path("show.gif"), std::ios::binary);
  for (char byte; in.get(byte);) file.add_byte(static_cast<unsigned char>(byte));
  // Unlike the frames' digest, this one changes with the scale. The checks here don't stop the
  // test, so one run prints every new value in hex.
  EXPECT_EQ(file.value(), pinned.file_digest) << std::hex << file.value();
  EXPECT_EQ(delays.value(), pinned.delays) << std::hex << delays.value();
  EXPECT_EQ(frames.value(), pinned.frames_digest) << std::hex << frames.value();
}

// The last argument names each case in the test's full name, so the names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Show, ShowRecordingTest,
                         ::testing::Values(Pinned{"Direct", {}, 388, 0xf2b3ad10f5f7bd83, 0x26c2e4e59944be3b,
                                                0x92e95a6f1c7b702f},
                                         Pinned{"Bios", {"/b"}, 849, 0x4fc09f31039a0a57, 0x1342baea4c1e150b,
                                                0x711a6c51f9737833}),
                         [](const ::testing::TestParamInfo<Pinned>& param) { return std::string(param.param.name); });

}  // namespace
