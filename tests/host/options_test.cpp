// The options of the pace, capture and the window: values, the two forms of --snapshot,
// and the errors; the web page's address beside the command line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/run/options.h"

namespace {

// Checks how a list of words becomes host options: defaults, values, error texts and the help.
// Tests of the command line go through Parse, which keeps the default option source; others name
// the page as source and expect options that write files to be refused. The later tests reduce a
// parse to one line of text, so that a web address and a command line can be compared as strings.
// Each parse gives either options or a message in the caller's error string, so the optional is
// tested before it is read.
std::optional<platform::HostOptions> Parse(std::vector<std::string> args, std::string& error) {
  return platform::ParseHostOptions(args, error);
}

// The word list starts with the first option, with no program name ahead of it, so an empty list
// is a command line with no arguments. These values are what a run gets from it.
TEST(CaptureOptions, Defaults) {
  std::string error;
  auto options = Parse({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->speed_name, "386");
  // The speed's name and its costs are separate fields, so both are checked: a default name of 386
  // with another profile's costs would fail here.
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
    // Refers to the platform's own profile, so a retuned speed needs no change in this table.
    const platform::PaceProfile& profile;
  };
  const Case cases[] = {{"286", platform::kSpeed286}, {"386", platform::kSpeed386},
                        {"486", platform::kSpeed486}, {"max", platform::kSpeedMax}};
  for (const Case& c : cases) {
    std::string error;
    auto options = Parse({"--speed", c.name}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->speed_name, c.name);
    // Three costs stand for the whole profile. They tell a wrongly picked profile apart only where
    // the profiles differ in them.
    EXPECT_EQ(options->pace.video_write_ns, c.profile.video_write_ns) << c.name;
    EXPECT_EQ(options->pace.bios_write_pixel_ns, c.profile.bios_write_pixel_ns) << c.name;
    EXPECT_EQ(options->pace.key_poll_ns, c.profile.key_poll_ns) << c.name;
  }
}

// Mixes the two ways of giving a value, as the next word (--record show.gif) and after an equals
// sign (--capture-dir=shots). The word /b has no leading dash, so it is left over for the program.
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
  // 4:3 is also the default, so this shows that the value is accepted and leaves square pixels
  // off. The assignment replaces the earlier options, so nothing carries over from the square
  // parse.
  options = Parse({"--aspect=4:3"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_FALSE(options->square_pixels);
}

// --record makes a GIF or, when the build has FFmpeg's libraries, a video, by the name's
// end in any case; a build without them says what a video needs.
TEST(CaptureOptions, RecordTakesTheFormatsTheBuildHas) {
  const std::string video_names[] = {"show.mp4", "show.webm", "SHOW.MKV"};
  std::string error;
  for (const std::string& name : video_names) {
    // The name test gives the same answer in both builds; only the parse below depends on the
    // FFmpeg libraries.
    EXPECT_TRUE(platform::VideoRecordingName(name)) << name;
    auto options = Parse({"--record", name}, error);
#if LUMARC_HAS_VIDEO
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->record_path, name);
#else
    EXPECT_FALSE(options) << name;
    EXPECT_NE(error.find("--record: this build records GIF files only: "), std::string::npos) << error;
    EXPECT_NE(error.find("needs FFmpeg's libraries (libavcodec, libavformat, libavutil)"), std::string::npos) << error;
#endif
  }
  EXPECT_FALSE(platform::VideoRecordingName("show.gif"));
  // A bare mp4 has no dot and so no file ending: the test is for the ending .mp4, not for the last
  // three letters.
  EXPECT_FALSE(platform::VideoRecordingName("mp4"));
  EXPECT_FALSE(Parse({"--record", "show.avi"}, error));
#if LUMARC_HAS_VIDEO
  EXPECT_NE(error.find("--record: the file name must end in .gif, .mp4, .webm or .mkv, not 'show.avi'"),
            std::string::npos)
      << error;
#else
  EXPECT_NE(error.find("--record: the file name must end in .gif, not 'show.avi'"), std::string::npos) << error;
#endif
  // The page records nothing, a video no more than a GIF.
  for (const char* record : {"--record=x.gif", "--record=x.mp4"}) {
    // In a build without video, x.mp4 could be refused for two reasons. The text looked for is the
    // page's refusal, which has to be the one reported.
    EXPECT_FALSE(platform::ParseHostOptions({record}, error, platform::OptionSource::Page)) << record;
    EXPECT_NE(error.find("on the command line"), std::string::npos) << error;
  }
}

// The two options fill separate fields, so giving both keeps both. --snapshot takes the next word
// as its directory, while --screenshots takes no value, so in "--screenshots /b" the /b goes to
// the program.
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
    // A fragment of the message, matched anywhere in it, so a row can leave out wording that it
    // does not depend on.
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
    // A fresh string for each row, so that a message left by an earlier row cannot satisfy this
    // one.
    std::string error;
    EXPECT_FALSE(Parse(b.args, error)) << ::testing::PrintToString(b.args);
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(CaptureOptions, SoundAndTicks) {
  std::string error;
  // --trace=- is needed here because --trace-ticks without a trace is an error, as the table of
  // errors has it. The capitals in SHOW.WAV show that the ending is matched in either case.
  auto options = Parse({"--record-audio", "SHOW.WAV", "--mute", "--trace=-", "--trace-ticks"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->record_audio_path, "SHOW.WAV");
  EXPECT_TRUE(options->mute);
  EXPECT_TRUE(options->trace_ticks);
  // The page mutes, but writes no files.
  EXPECT_TRUE(platform::ParseHostOptions({"--mute"}, error, platform::OptionSource::Page)) << error;
  // --trace-ticks comes without --trace here, which is an error of its own on the command line; on
  // the page the refusal to write files must be the message given.
  for (const char* file_option : {"--record-audio=x.wav", "--trace-ticks"}) {
    EXPECT_FALSE(platform::ParseHostOptions({file_option}, error, platform::OptionSource::Page)) << file_option;
    EXPECT_NE(error.find("on the command line"), std::string::npos) << error;
  }
}

// Looks for each option together with its placeholder, so rewording a placeholder in the help
// fails too. The list is kept by hand: a new option is covered once it is added here.
TEST(CaptureOptions, HelpNamesEveryOption) {
  std::string help = platform::HostOptionsHelp();
  for (const char* option : {"--speed 286|386|486|max", "--record FILE", "--capture-dir DIR", "--aspect 4:3|square",
                             "--fullscreen", "--snapshot DIR", "--screenshots", "--record-audio FILE.wav", "--mute",
                             "--trace-ticks"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

// What a parse gave: the error, or the options that the rows below tell apart.
std::string Outcome(const std::optional<platform::HostOptions>& options, const std::string& error) {
  // The error string is read only when there are no options, so text left in it by a successful
  // parse does not matter.
  if (!options) return "error: " + error;
  std::string text = "speed=" + options->speed_name;
  // The order of these lines fixes the order of words in the expected outcomes: speed, headless,
  // help, version, auto, keys, words.
  if (options->headless) text += " headless";
  if (options->help) text += " help";
  if (options->version) text += " version";
  if (options->keys.auto_keys) text += " auto";
  // Automatic keys are a flag and not entries in the list, so --keys=auto gives "auto keys=0",
  // while --keys Esc gives "keys=1".
  text += " keys=" + std::to_string(options->keys.keys.size());
  if (!options->program_words.empty()) text += " words=" + platform::JoinCommandLine(options->program_words);
  return text;
}

// The address as the page reads it: its words, then the command line's parser.
std::string PageOutcome(std::string_view query, std::optional<platform::HostOptions>* parsed = nullptr) {
  std::string error;
  const auto address = platform::ParsePageAddress(query, error);
  // A malformed address ends here, before any option is looked at, and leaves the caller's parsed
  // options as they were.
  if (!address) return "error: " + error;
  auto options = platform::ParseHostOptions(address->words, error, platform::OptionSource::Page);
  if (parsed) *parsed = options;
  return Outcome(options, error);
}

std::string CommandLineOutcome(const std::vector<std::string>& args,
                               std::optional<platform::HostOptions>* parsed = nullptr) {
  std::string error;
  // The default source is what lets --snapshot=out and --trace=- through here, though the page
  // refuses both.
  auto options = platform::ParseHostOptions(args, error);
  if (parsed) *parsed = options;
  return Outcome(options, error);
}

TEST(PageAddress, SaysWhatTheCommandLineSays) {
  struct Row {
    std::string_view query;
    std::vector<std::string> command_line;
    std::string outcome;  // of both
  };
  // The outcome says nothing of the program parameter, so program=demo needs no counterpart among
  // the words. In the fourth row /b+x is decoded to "/b x" and split into two program words, which
  // the command line gives after "--".
  const Row rows[] = {
      {"?program=demo&headless&keys=Esc", {"--headless", "--keys", "Esc"}, "speed=386 headless keys=1"},
      {"?program=demo&version", {"--version"}, "speed=386 version keys=0"},
      {"?help", {"--help"}, "speed=386 help keys=0"},
      {"?program=demo&args=/b+x&keys=auto&speed=max", {"--keys=auto", "--speed=max", "--", "/b", "x"},
       "speed=max auto keys=0 words=/b x"},
      // The last of a repeated parameter wins, "args" too; an earlier bad option is still an
      // error.
      {"?args=%2Fb&args=x", {"--", "x"}, "speed=386 keys=0 words=x"},
      {"?speed=max&speed=286", {"--speed=max", "--speed", "286"}, "speed=286 keys=0"},
      {"?speed=fast&speed=max", {"--speed=fast", "--speed=max"},
       "error: --speed: expected 286, 386, 486 or max, not 'fast'"},
      // name= is an empty value, a bare name an option without one, never given the "--"
      // that comes before the program's words.
      {"?keys=", {"--keys="}, "speed=386 keys=0"},
      {"?keys", {"--keys"}, "error: option '--keys' requires an argument"},
      {"?headless=", {"--headless="}, "error: option '--headless' doesn't allow an argument"},
      {"?frobnicate", {"--frobnicate"}, "error: unrecognized option '--frobnicate'"},
  };
  for (const Row& row : rows) {
    std::optional<platform::HostOptions> page;
    std::optional<platform::HostOptions> command_line;
    EXPECT_EQ(PageOutcome(row.query, &page), row.outcome) << row.query;
    EXPECT_EQ(CommandLineOutcome(row.command_line, &command_line), row.outcome)
        << ::testing::PrintToString(row.command_line);
    // The outcome holds only the number of keys, so the scripts themselves are compared here: two
    // different keys would both read "keys=1". Rows that expect an error have no options and skip
    // this.
    if (page && command_line) {
      EXPECT_EQ(page->keys, command_line->keys) << row.query;
    }
  }
}

TEST(PageAddress, DiffersFromTheCommandLineWhereTheAddressCannotSayTheSame) {
  struct Row {
    std::string_view query;
    std::string page;
    std::vector<std::string> command_line;  // the same words; empty where no argument can hold them
    std::string command_line_outcome;
  };
  // The second row also has a bad speed, which goes unreported because the address is checked as a
  // whole before its options are parsed.
  const Row rows[] = {
      // No argument holds a NUL; cut there, the address would lose what follows unseen.
      {"?keys=%00", "error: the address holds a NUL byte (%00) in '%00'", {}, ""},
      {"?keys=Space%00&speed=fast", "error: the address holds a NUL byte (%00) in 'Space%00'", {}, ""},
      {"?keys=Space%2", "error: the address has a malformed escape in 'Space%2'", {}, ""},
      // A bare name never takes the next parameter as its value, as --keys takes the next word.
      {"?keys&headless", "error: option '--keys' requires an argument", {"--keys", "--headless"},
       "error: --keys: unknown key '--headless'"},
      // Files are written on the command line only.
      {"?snapshot=out", "error: snapshots are taken on the command line; on the page, use the screenshot button",
       {"--snapshot=out"}, "speed=386 keys=0"},
      {"?trace=-", "error: the trace is written on the command line", {"--trace=-"}, "speed=386 keys=0"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PageOutcome(row.query), row.page) << row.query;
    // An empty list marks a row with no command line to compare, so this table cannot hold a row
    // for a command line without arguments.
    if (!row.command_line.empty()) {
      EXPECT_EQ(CommandLineOutcome(row.command_line), row.command_line_outcome)
          << ::testing::PrintToString(row.command_line);
    }
  }
}

}  // namespace
