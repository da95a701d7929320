// The options of the pace, capture and the window: values, the two forms of --snapshot,
// and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run/options.h"

namespace {

std::optional<platform::HostOptions> Parse(std::vector<std::string> args, std::string& error) {
  return platform::ParseHostOptions(args, error);
}

TEST(CaptureOptions, Defaults) {
  std::string error;
  auto options = Parse({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->speed_name, "386");
  EXPECT_EQ(options->pace.video_write_ns, platform::kSpeed386.video_write_ns);
  EXPECT_EQ(options->capture_dir, ".");
  EXPECT_TRUE(options->record_path.empty());
  EXPECT_FALSE(options->snapshot_numbered);
  EXPECT_FALSE(options->square_pixels);
  EXPECT_FALSE(options->fullscreen);
}

TEST(CaptureOptions, SpeedsPickTheirProfiles) {
  struct Case {
    const char* name;
    const platform::PaceProfile& profile;
  };
  const Case cases[] = {{"286", platform::kSpeed286}, {"386", platform::kSpeed386},
                        {"486", platform::kSpeed486}, {"max", platform::kSpeedMax}};
  for (const Case& c : cases) {
    std::string error;
    auto options = Parse({"--speed", c.name}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->speed_name, c.name);
    EXPECT_EQ(options->pace.video_write_ns, c.profile.video_write_ns) << c.name;
    EXPECT_EQ(options->pace.bios_write_pixel_ns, c.profile.bios_write_pixel_ns) << c.name;
    EXPECT_EQ(options->pace.key_poll_ns, c.profile.key_poll_ns) << c.name;
  }
}

TEST(CaptureOptions, Values) {
  std::string error;
  auto options = Parse({"--record", "show.gif", "--capture-dir=shots", "--aspect", "square", "--fullscreen", "/b"},
                       error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->record_path, "show.gif");
  EXPECT_EQ(options->capture_dir, "shots");
  EXPECT_TRUE(options->square_pixels);
  EXPECT_TRUE(options->fullscreen);
  EXPECT_EQ(options->program_words, std::vector<std::string>{"/b"});
  options = Parse({"--aspect=4:3"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_FALSE(options->square_pixels);
}

TEST(CaptureOptions, SnapshotsIntoADirectoryOrNumberedScreenshots) {
  struct Case {
    std::vector<std::string> args;
    std::string dir;  // the named snapshots' directory
    bool numbered;
    std::vector<std::string> program_words;
  };
  const Case cases[] = {
      {{"--snapshot", "out/demo"}, "out/demo", false, {}},
      {{"--snapshot=out", "/b"}, "out", false, {"/b"}},
      {{"--screenshots"}, "", true, {}},
      {{"--screenshots", "/b"}, "", true, {"/b"}},
      {{"--screenshots", "--snapshot", "out", "x"}, "out", true, {"x"}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto options = Parse(c.args, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->snapshot_dir, c.dir) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options->snapshot_numbered, c.numbered) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options->program_words, c.program_words) << ::testing::PrintToString(c.args);
  }
}

TEST(CaptureOptions, Errors) {
  struct Bad {
    std::vector<std::string> args;
    std::string says;
  };
  const Bad bad[] = {
      {{"--speed", "8088"}, "--speed: expected 286, 386, 486 or max, not '8088'"},
      {{"--speed"}, "requires an argument"},
      {{"--record"}, "requires an argument"},
      {{"--record="}, "--record: the file name is empty"},
      {{"--capture-dir="}, "--capture-dir: the directory name is empty"},
      {{"--aspect", "16:9"}, "--aspect: expected 4:3 or square"},
      {{"--fullscreen=yes"}, "doesn't allow an argument"},
      {{"--snapshot"}, "requires an argument"},
      {{"--snapshot="}, "--snapshot: the directory name is empty"},
      {{"--screenshots=dir"}, "doesn't allow an argument"},
      {{"--record-audio", "show.mp3"}, "--record-audio: the file name must end in .wav, not 'show.mp3'"},
      {{"--record-audio", "show.gif"}, "--record-audio: the file name must end in .wav"},
      {{"--record-audio="}, "--record-audio: the file name is empty"},
      {{"--mute=yes"}, "doesn't allow an argument"},
      {{"--trace-ticks"}, "--trace-ticks: say where the trace goes with --trace FILE"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(Parse(b.args, error)) << ::testing::PrintToString(b.args);
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(CaptureOptions, SoundAndTicks) {
  std::string error;
  auto options = Parse({"--record-audio", "SHOW.WAV", "--mute", "--trace=-", "--trace-ticks"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->record_audio_path, "SHOW.WAV");
  EXPECT_TRUE(options->mute);
  EXPECT_TRUE(options->trace_ticks);
  // The page mutes, but writes no files.
  EXPECT_TRUE(platform::ParseHostOptions({"--mute"}, error, platform::OptionSource::Page)) << error;
  for (const char* file_option : {"--record-audio=x.wav", "--trace-ticks"}) {
    EXPECT_FALSE(platform::ParseHostOptions({file_option}, error, platform::OptionSource::Page)) << file_option;
    EXPECT_NE(error.find("on the command line"), std::string::npos) << error;
  }
}

TEST(CaptureOptions, HelpNamesEveryOption) {
  std::string help = platform::HostOptionsHelp();
  for (const char* option : {"--speed 286|386|486|max", "--record FILE", "--capture-dir DIR", "--aspect 4:3|square",
                             "--fullscreen", "--snapshot DIR", "--screenshots", "--record-audio FILE.wav", "--mute",
                             "--trace-ticks"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
