// Video recordings read back by FFmpeg's decoders: the lossless MKV holds exactly the
// pictures of the headless snapshots and the sound of the WAV recording; MP4 and WebM hold
// them closely, at 4:3 and for the run's length; every file appears whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_files.h"
#include "demo/frame.h"
#include "platform/capture/dac.h"
#include "platform/capture/video_recording.h"
#include "platform/pc/video_data.h"
#include "platform/pc/machine.h"
#include "platform/run_program.h"
#include "platform/runtime.h"
#include "run_captured.h"
#include "tune/tune.h"
#include "video_file.h"
#include "wav_file.h"

namespace {

using testing_support::DecodedVideo;
using testing_support::DecodeVideo;
using testing_support::PngImage;
using testing_support::ReadWav;

constexpr std::int64_t kRetraceUs = 1'000'000'000 / static_cast<std::int64_t>(platform::kRetraceRateMilliHz);

// `got` lies within `tolerance` of `want` (times in microseconds).
testing::AssertionResult Within(std::int64_t got, std::int64_t want, std::int64_t tolerance) {
  if (got >= want - tolerance && got <= want + tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << got << " is not within " << tolerance << " of " << want;
}

bool program_ran = false;
bool stop_midway = false;

// Mode 13h, a box, half a second, another box, half a second (the stop comes between).
void TwoBoxes() {
  program_ran = true;
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  for (int y = 20; y < 60; ++y) std::fill_n(platform::VideoMemory() + y * 320 + 20, 40, platform::Byte{4});
  platform::ChargeVideoWrites(40 * 40);
  platform::WaitMs(500);
  if (stop_midway) platform::CurrentMachine().request_stop();
  for (int y = 100; y < 140; ++y) std::fill_n(platform::VideoMemory() + y * 320 + 200, 40, platform::Byte{2});
  platform::ChargeVideoWrites(40 * 40);
  platform::WaitMs(500);
}

class VideoRecording : public testing_support::CaptureDir {
 protected:
  int Run(const platform::ProgramInfo& info, void (*program)(), std::vector<std::string> options) {
    std::vector<std::string> words{info.name, "--headless", "--keys", "auto"};
    words.insert(words.end(), options.begin(), options.end());
    program_ran = false;
    return testing_support::RunCaptured(info, std::move(words), program, errors_, true);
  }
  void TearDown() override {
    stop_midway = false;
    CaptureDir::TearDown();
  }
  // The snapshots taken at the key waits, in order.
  std::vector<PngImage> WaitSnapshots(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(dir)))
      if (entry.path().filename().string().rfind("wait-", 0) == 0) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<PngImage> pictures;
    for (const std::string& name : names) {
      PngImage picture;
      EXPECT_TRUE(testing_support::ReadPngFile(name, picture)) << name;
      pictures.push_back(std::move(picture));
    }
    return pictures;
  }
  // The machine time of a plain run of `program`, as its sound's length says.
  std::int64_t RunLengthUs(const platform::ProgramInfo& info, void (*program)()) {
    EXPECT_EQ(Run(info, program, {"--record-audio", path("plain.wav")}), 0) << errors_;
    const auto samples = ReadWav(path("plain.wav"));
    return samples ? static_cast<std::int64_t>(samples->size()) * 1'000'000 / 48'000 : 0;
  }

  std::string errors_;
};

struct Program {
  const char* name;
  void (*main)();
  platform::ProgramInfo (*info)();
};
const Program kPrograms[] = {{"demo", demo::Main, demo::Info}, {"tune", tune::Main, tune::Info}};

// Every key wait's picture is a frame of the file, exactly and in order; so is the screen at
// the end; and the sound is the WAV recording's, sample for sample.
TEST_F(VideoRecording, TheLosslessFileHoldsTheSnapshotsPicturesAndTheWavsSound) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string snaps = std::string(program.name) + "-snaps";
    std::filesystem::create_directories(path(snaps));
    const std::string video_path = path(std::string(program.name) + ".mkv");
    const std::string wav_path = path(std::string(program.name) + ".wav");
    ASSERT_EQ(Run(program.info(), program.main,
                  {"--snapshot", path(snaps), "--record", video_path, "--record-audio", wav_path}),
              0)
        << errors_;
    const auto video = DecodeVideo(video_path);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->video_codec, "ffv1");
    EXPECT_EQ(video->audio_codec, "flac");
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 400);
    EXPECT_EQ(video->sample_aspect.num * 6, video->sample_aspect.den * 5) << "5:6 pixels, 4:3 in all";

    const std::vector<PngImage> waits = WaitSnapshots(snaps);
    ASSERT_FALSE(waits.empty());
    std::size_t next = 0;
    for (std::size_t i = 0; i < waits.size(); ++i) {
      const std::vector<unsigned char> want = testing_support::RecordingRgb(waits[i]);
      while (next < video->frames.size() && video->frames[next].rgb != want) ++next;
      ASSERT_LT(next, video->frames.size()) << "wait " << i + 1 << "'s picture is no frame after the one before";
    }
    PngImage end;
    ASSERT_TRUE(testing_support::ReadPngFile(path(snaps + "/end.png"), end));
    EXPECT_TRUE(video->frames.back().rgb == testing_support::RecordingRgb(end)) << "the screen at the end";

    const auto wav = ReadWav(wav_path);
    ASSERT_TRUE(wav);
    EXPECT_TRUE(video->samples == *wav) << video->samples.size() << " samples against the WAV's " << wav->size();
    // Matroska keeps times in milliseconds.
    EXPECT_TRUE(Within(video->format_duration_us, static_cast<std::int64_t>(wav->size()) * 1'000'000 / 48'000, 1000));
  }
  const auto tune_sound = ReadWav(path("tune.wav"));
  ASSERT_TRUE(tune_sound);
  EXPECT_NE(std::count(tune_sound->begin(), tune_sound->end(), 0), static_cast<long>(tune_sound->size()))
      << "the tune is heard";
}

// The files for sharing: their codecs, each key wait's picture within 40 dB, shown at 4:3,
// and as long as the run, within a frame.
TEST_F(VideoRecording, SharedFilesKeepThePicturesTheAspectAndTheLength) {
  const std::int64_t run_us = RunLengthUs(demo::Info(), demo::Main);
  std::filesystem::create_directories(path("snaps"));
  ASSERT_EQ(Run(demo::Info(), demo::Main, {"--snapshot", path("snaps")}), 0) << errors_;
  const std::vector<PngImage> waits = WaitSnapshots("snaps");
  ASSERT_FALSE(waits.empty());
  const struct {
    const char* name;
    const char* video_codec;
    const char* audio_codec;
  } cases[] = {{"show.mp4", "h264", "aac"}, {"show.webm", "vp9", "opus"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(demo::Info(), demo::Main, {"--record", path(c.name)}), 0) << errors_;
    const auto video = DecodeVideo(path(c.name));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->video_codec, c.video_codec);
    EXPECT_EQ(video->audio_codec, c.audio_codec);
    ASSERT_EQ(video->width, 640);
    ASSERT_EQ(video->height, 400);
    // WebM gives the display's width in whole pixels: 533 for 533 1/3.
    const double display_width = 640.0 * video->sample_aspect.num / video->sample_aspect.den;
    EXPECT_NEAR(display_width, 400.0 * 4 / 3, 0.5);

    // The auto key comes a second into each wait: its picture is among those shown for half
    // a second or more, the first of them within 40 dB after the one before.
    std::vector<std::size_t> held;
    for (std::size_t f = 0; f < video->frames.size(); ++f) {
      const std::int64_t until_us =
          f + 1 < video->frames.size() ? video->frames[f + 1].start_us : video->format_duration_us;
      if (until_us - video->frames[f].start_us >= 500'000) held.push_back(f);
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < waits.size(); ++i) {
      const std::vector<unsigned char> want = testing_support::RecordingRgb(waits[i]);
      double best_db = 0;
      std::size_t h = next;
      for (; h < held.size(); ++h) {
        best_db = std::max(best_db, testing_support::PsnrDb(want, video->frames[held[h]].rgb));
        if (best_db >= 40) break;
      }
      EXPECT_GE(best_db, 40.0) << "wait " << i + 1 << ": the best frame after the one before";
      next = std::min(h, held.size() - 1);
    }
    EXPECT_TRUE(Within(video->format_duration_us, run_us, kRetraceUs + 1000)) << "a frame, and Matroska's ms";
    // The sound's last frame of the codec (1024 samples for AAC, 960 for Opus) may be padded.
    EXPECT_TRUE(Within(video->sample_count * 1'000'000 / 48'000, run_us, kRetraceUs + 1024 * 1'000'000 / 48'000))
        << "the sound decoded";
  }
}

// Each picture begins at the retrace that showed it; the screen at the end, which no
// retrace showed, from the end to the next retrace; the text mode without its ninth columns.
TEST_F(VideoRecording, PicturesComeAtTheirRetracesAndTheEndIsShown) {
  platform::ScreenPicture box{320, 200, std::vector<platform::Byte>(320 * 200, 0), platform::kDefaultPalette};
  auto mode13_rgb = [](const platform::ScreenPicture& picture) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) {
        const platform::Rgb6 c = picture.palette[picture.pixels[static_cast<std::size_t>(y / 2 * 320 + x / 2)]];
        rgb.insert(rgb.end(), {platform::Dac6To8(c.r), platform::Dac6To8(c.g), platform::Dac6To8(c.b)});
      }
    return rgb;
  };
  std::vector<std::vector<unsigned char>> want;
  {
    const std::unique_ptr<platform::VideoRecording> recording = platform::OpenVideoRecording(path("run.mkv"), 640, 400);
    platform::VideoRecording& out = *recording;
    out.show(box, platform::RetraceTimeNs(3));  // shown from the start
    want.push_back(mode13_rgb(box));
    box.pixels[100 * 320 + 7] = 40;
    out.show_change(box, platform::ScreenChange{platform::PixelRect{7, 100, 1, 1}, false}, platform::RetraceTimeNs(10));
    want.push_back(mode13_rgb(box));
    box.palette[0] = platform::Rgb6{63, 0, 0};  // the palette alone
    out.show_change(box, platform::ScreenChange{platform::PixelRect{}, true}, platform::RetraceTimeNs(20));
    want.push_back(mode13_rgb(box));
    // The text mode: each cell's ninth column, here lit, is left out.
    platform::ScreenPicture text{720, 400, std::vector<platform::Byte>(720 * 400, 1), platform::kDefaultPalette};
    for (int y = 0; y < 400; ++y)
      for (int x = 8; x < 720; x += 9) text.pixels[static_cast<std::size_t>(y * 720 + x)] = 15;
    out.show_change(text, platform::ScreenChange{platform::PixelRect{0, 0, 720, 400}, false},
                    platform::RetraceTimeNs(30));
    const platform::Rgb6 blue = platform::kDefaultPalette[1];
    want.emplace_back();
    for (int i = 0; i < 640 * 400; ++i)
      want.back().insert(want.back().end(),
                         {platform::Dac6To8(blue.r), platform::Dac6To8(blue.g), platform::Dac6To8(blue.b)});
    EXPECT_EQ(out.sound_until_ns(platform::RetraceTimeNs(40) + 5'000'000), platform::RetraceTimeNs(40) + 5'000'000);
    // The run ends 5 ms after retrace 40 with the box on the screen: shown until retrace 41.
    out.end(box, platform::RetraceTimeNs(40) + 5'000'000, true);
    want.push_back(mode13_rgb(box));
    ASSERT_TRUE(out.pictures_finished());
    EXPECT_EQ(out.end_ns(), platform::RetraceTimeNs(41));
    out.end_sound(out.sound_until_ns(0));
    EXPECT_TRUE(out.finished());
    EXPECT_EQ(out.frames_written(), 5u);
  }
  const auto video = DecodeVideo(path("run.mkv"));
  ASSERT_TRUE(video);
  ASSERT_EQ(video->frames.size(), want.size());
  const std::uint64_t starts_ns[] = {0, platform::RetraceTimeNs(10), platform::RetraceTimeNs(20),
                                     platform::RetraceTimeNs(30), platform::RetraceTimeNs(40) + 5'000'000};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(Within(video->frames[i].start_us, static_cast<std::int64_t>(starts_ns[i] / 1000), 500))
        << "frame " << i;
    EXPECT_TRUE(video->frames[i].rgb == want[i]) << "frame " << i;
  }
  EXPECT_TRUE(Within(video->format_duration_us, static_cast<std::int64_t>(platform::RetraceTimeNs(41) / 1000), 500));
  EXPECT_EQ(video->sample_count, static_cast<std::int64_t>(platform::SamplesBy(platform::RetraceTimeNs(41))))
      << "silence for as long as the pictures";
}

// A stopped run's file is whole, up to the stop.
TEST_F(VideoRecording, AnInterruptedRunLeavesAWholeFile) {
  stop_midway = true;
  for (const char* name : {"run.mp4", "run.webm", "run.mkv"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run({"boxes", "a test", ""}, TwoBoxes, {"--record", path(name)}), platform::kExitStopped) << errors_;
    const auto video = DecodeVideo(path(name));
    ASSERT_TRUE(video);
    EXPECT_GT(video->format_duration_us, 500'000);
    EXPECT_LT(video->format_duration_us, 600'000) << "ended at the stop, not after the last pause";
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"run.mkv", "run.mp4", "run.webm"})) << "no .part left";
}

// Nothing in a file differs from one run to the next: no creation time, no random
// identifier, no encoder that depends on its threads' timing.
TEST_F(VideoRecording, TheSameRunGivesTheSameBytes) {
  for (const char* ext : {".mp4", ".webm", ".mkv"}) {
    SCOPED_TRACE(ext);
    const std::string first = path(std::string("first") + ext), second = path(std::string("second") + ext);
    ASSERT_EQ(Run({"boxes", "a test", ""}, TwoBoxes, {"--record", first}), 0) << errors_;
    ASSERT_EQ(Run({"boxes", "a test", ""}, TwoBoxes, {"--record", second}), 0) << errors_;
    const std::string bytes = testing_support::ReadText(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == testing_support::ReadText(second));
  }
}

// What is at a name that is not a regular file stays as it was, and the run stops before
// the program starts.
TEST_F(VideoRecording, ATargetThatIsNotARegularFileIsRefusedAtStart) {
  testing_support::WriteText(path("victim.txt"), "keep");
  std::filesystem::create_symlink(path("victim.txt"), path("link.mp4"));
  std::filesystem::create_symlink(path("nowhere.txt"), path("dangling.webm"));
  ASSERT_EQ(mkfifo(path("fifo.mp4").c_str(), 0666), 0);
  std::filesystem::create_directories(path("dir.mkv"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"link.mp4", "not a regular file"},
               {"dangling.webm", "not a regular file"},
               {"fifo.mp4", "not a regular file"},
               {"dir.mkv", "Is a directory"},
               {"missing/run.mp4", "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = std::filesystem::symlink_status(path(c.name)).type();
    EXPECT_EQ(Run({"boxes", "a test", ""}, TwoBoxes, {"--record", path(c.name)}), platform::kExitFailure);
    EXPECT_FALSE(program_ran);
    EXPECT_NE(errors_.find("boxes: cannot write " + path(c.name) + ": " + c.reason), std::string::npos) << errors_;
    EXPECT_EQ(std::filesystem::symlink_status(path(c.name)).type(), before);
  }
  EXPECT_EQ(testing_support::ReadText(path("victim.txt")), "keep");
  EXPECT_EQ(files(), (std::vector<std::string>{"dangling.webm", "dir.mkv", "fifo.mp4", "link.mp4", "victim.txt"}));
}

// A write that fails midway (the file size limit, as a full disk would) ends the run with
// status 1 and the reason, and leaves no file.
TEST_F(VideoRecording, AWriteThatFailsEndsTheRunAndLeavesNoFile) {
  const std::string errors_file = path("errors.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<std::string> words{"demo", "--headless", "--keys", "auto", "--record", path("show.mkv")};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    _exit(platform::RunProgram(demo::Info(), static_cast<int>(words.size()), argv.data(), demo::Main));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::kExitFailure);
  const std::string errors = testing_support::ReadText(errors_file);
  EXPECT_NE(errors.find("demo: cannot write " + path("show.mkv") + ": File too large"), std::string::npos) << errors;
  EXPECT_EQ(files(), std::vector<std::string>{"errors.txt"}) << "no .part left";
}

}  // namespace
