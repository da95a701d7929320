// The speaker's sound: its level (port 61h and the timer's channel 2) made into samples on
// machine time, and recorded with --record-audio as a WAV file that follows the run's
// length, repeats from run to run and is written whole or not at all.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_files.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/sound/speaker_sound.h"
#include "run_captured.h"
#include "test_machine.h"
#include "wav_file.h"

namespace {

using platform::Byte;
using platform::Word;
using testing_support::ReadWav;
using testing_support::ZeroCrossingHz;

constexpr Byte kGate = 0x01;
constexpr Byte kData = 0x02;

// Channel 2 as a square wave of 1193182 / divisor Hz, as the period's programs set it.
void ProgramTone(Word divisor) {
  platform::OutPort(0x43, 0xB6);
  platform::OutPort(0x42, static_cast<Byte>(divisor));
  platform::OutPort(0x42, static_cast<Byte>(divisor >> 8));
}

void SetSpeaker(Byte bits) { platform::OutPort(0x61, static_cast<Byte>((platform::InPort(0x61) & ~3u) | bits)); }

constexpr Word k440HzDivisor = 2712;  // 439.97 Hz

// A second of 440 Hz, then 0.2 s of nothing.
void Tone440() {
  ProgramTone(k440HzDivisor);
  SetSpeaker(kGate | kData);
  platform::WaitMs(1000);
  SetSpeaker(0);
  platform::WaitMs(200);
}
// The tone programmed, but the gate or the data bit left clear.
void GateClear() {
  ProgramTone(k440HzDivisor);
  SetSpeaker(kData);
  platform::WaitMs(1000);
}
void DataClear() {
  ProgramTone(k440HzDivisor);
  SetSpeaker(kGate);
  platform::WaitMs(1000);
}
// The data bit toggled by the program every millisecond, channel 2's output held high
// by its gate: a square wave of 500 Hz.
void BitBang500() {
  for (int i = 0; i < 1000; ++i) {
    SetSpeaker(i % 2 == 0 ? kData : 0);
    platform::WaitMs(1);
  }
}
void Pause1500() { platform::WaitMs(1500); }

bool stop_midway = false;
void ToneStopped() {
  ProgramTone(k440HzDivisor);
  SetSpeaker(kGate | kData);
  platform::WaitMs(500);
  if (stop_midway) platform::CurrentMachine().request_stop();
  platform::WaitMs(500);
}

// Mode 13h and a tone, a pixel that retrace 86 shows at 122 cs and one more at the end:
// the GIF holds that last frame for 2 cs, to 124 cs, past the run's end at 123.4 cs.
void PictureAndTone() {
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  ProgramTone(k440HzDivisor);
  SetSpeaker(kGate | kData);
  platform::WaitMs(1220);
  platform::VideoMemory()[100] = 15;
  platform::ChargeVideoWrites(1);
  platform::WaitMs(14);
  platform::VideoMemory()[200] = 15;
  platform::ChargeVideoWrites(1);
}

class SoundRecording : public testing_support::CaptureDir {
 protected:
  int Run(void (*program)(), std::vector<std::string> options) {
    std::vector<std::string> words{"sound", "--headless", "--speed", "max"};
    words.insert(words.end(), options.begin(), options.end());
    return testing_support::RunCaptured(platform::ProgramInfo{"sound", "a test", ""}, std::move(words), program,
                                        errors_);
  }
  std::vector<std::int16_t> Record(void (*program)(), const std::string& name = "sound.wav") {
    EXPECT_EQ(Run(program, {"--record-audio", path(name)}), 0) << errors_;
    return ReadWav(path(name)).value_or(std::vector<std::int16_t>{});
  }
  void TearDown() override {
    stop_midway = false;
    CaptureDir::TearDown();
  }
  std::string errors_;
};

TEST_F(SoundRecording, AToneOf440HzMeasures440Hz) {
  const std::vector<std::int16_t> samples = Record(Tone440);
  ASSERT_EQ(samples.size(), 57600u);  // 1.2 s and the ports' few microseconds
  EXPECT_NEAR(ZeroCrossingHz(samples, 0, 48000), 440.0, 2.2);
  EXPECT_NEAR(ZeroCrossingHz(samples, 0, 48000), 1193182.0 / k440HzDivisor, 0.05);
  // A modest volume, and silence once the speaker is off.
  const auto [low, high] = std::minmax_element(samples.begin(), samples.begin() + 48000);
  EXPECT_GT(*high, 3000);
  EXPECT_LT(*low, -3000);
  EXPECT_LT(*high, 12000);
  EXPECT_TRUE(std::all_of(samples.end() - 2400, samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(SoundRecording, TheGateOrTheDataBitClearIsSilence) {
  const std::vector<std::int16_t> data_clear = Record(DataClear, "data.wav");
  ASSERT_EQ(data_clear.size(), 48000u);
  EXPECT_TRUE(std::all_of(data_clear.begin(), data_clear.end(), [](std::int16_t s) { return s == 0; }));
  // With the gate clear channel 2's output stays high: the speaker moves once, a click,
  // and rests pushed out.
  const std::vector<std::int16_t> gate_clear = Record(GateClear, "gate.wav");
  ASSERT_EQ(gate_clear.size(), 48000u);
  EXPECT_EQ(testing_support::RisingCrossings(gate_clear, 0, gate_clear.size()), 0);
  EXPECT_TRUE(std::all_of(gate_clear.begin() + 24000, gate_clear.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(SoundRecording, ABitBangedSquareWaveComesOutAtItsPeriod) {
  const std::vector<std::int16_t> samples = Record(BitBang500);
  EXPECT_NEAR(ZeroCrossingHz(samples, 0, samples.size()), 500.0, 2.5);
}

// The file holds the run's machine time in samples; recorded with a GIF, both last as long,
// also when the GIF holds its last frame past the run's end.
TEST_F(SoundRecording, TheRecordingLastsAsLongAsTheRun) {
  EXPECT_EQ(Record(Pause1500).size(), 72000u);
  EXPECT_NE(errors_.find("recorded " + path("sound.wav") + ": 72000 samples, 1.50 s"), std::string::npos) << errors_;
  ASSERT_EQ(Run(PictureAndTone, {"--record", path("run.gif"), "--record-audio", path("run.wav")}), 0) << errors_;
  const auto gif = testing_support::SlurpGif(path("run.gif"));
  ASSERT_TRUE(gif);
  int delay_cs = 0;
  for (int i = 0; i < gif->ImageCount; ++i) delay_cs += testing_support::DelayCs(gif.get(), i);
  const auto samples = ReadWav(path("run.wav"));
  ASSERT_TRUE(samples);
  EXPECT_EQ(delay_cs, 124);
  ASSERT_EQ(samples->size(), static_cast<std::size_t>(delay_cs) * 480);
  // Past the run's end the speaker sounds on as the program left it.
  EXPECT_GE(testing_support::RisingCrossings(*samples, 59232, samples->size()), 2);
}

TEST_F(SoundRecording, TheSameRunGivesTheSameBytes) {
  Record(Tone440, "first.wav");
  Record(Tone440, "second.wav");
  EXPECT_EQ(testing_support::ReadText(path("first.wav")), testing_support::ReadText(path("second.wav")));
}

TEST_F(SoundRecording, AnInterruptedRunLeavesAWholeRecording) {
  stop_midway = true;
  EXPECT_EQ(Run(ToneStopped, {"--record-audio", path("sound.wav")}), 255);
  EXPECT_EQ(files(), std::vector<std::string>{"sound.wav"});
  const auto samples = ReadWav(path("sound.wav"));
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->size(), 48000u) << "up to the stop, taken at the end of the pause it fell in";
}

// A target that is not a regular file is refused before the program starts, and left as it
// was; so is one in a missing directory.
TEST_F(SoundRecording, ATargetThatIsNotARegularFileIsRefusedAtStart) {
  testing_support::WriteText(path("victim.txt"), "keep");
  std::filesystem::create_symlink(path("victim.txt"), path("link.wav"));
  std::filesystem::create_symlink(path("nowhere.txt"), path("dangling.wav"));
  ASSERT_EQ(mkfifo(path("fifo.wav").c_str(), 0666), 0);
  std::filesystem::create_directories(path("dir.wav"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"link.wav", "not a regular file"},
               {"dangling.wav", "not a regular file"},
               {"fifo.wav", "not a regular file"},
               {"dir.wav", "Is a directory"},
               {"missing/sound.wav", "No such file or directory"}};
  for (const auto& c : cases) {
    const auto before = std::filesystem::symlink_status(path(c.name)).type();
    EXPECT_EQ(Run(Tone440, {"--record-audio", path(c.name)}), platform::kExitFailure) << c.name;
    EXPECT_NE(errors_.find("sound: cannot write " + path(c.name) + ": " + c.reason), std::string::npos) << errors_;
    EXPECT_EQ(std::filesystem::symlink_status(path(c.name)).type(), before) << c.name;
  }
  EXPECT_EQ(testing_support::ReadText(path("victim.txt")), "keep");
  EXPECT_EQ(files(), (std::vector<std::string>{"dangling.wav", "dir.wav", "fifo.wav", "link.wav", "victim.txt"}));
}

// A write that fails midway (here the file size limit, as a full disk would) ends the run
// with status 1 and the reason, and leaves no file.
TEST_F(SoundRecording, AWriteThatFailsEndsTheRunAndLeavesNoFile) {
  const std::string errors_file = path("errors.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32 * 1024, 32 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<std::string> words{"sound", "--headless", "--record-audio", path("sound.wav")};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    _exit(platform::RunProgram({"sound", "a test", ""}, static_cast<int>(words.size()), argv.data(), Tone440));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::kExitFailure);
  const std::string errors = testing_support::ReadText(errors_file);
  EXPECT_NE(errors.find("sound: cannot write " + path("sound.wav") + ": File too large"), std::string::npos) << errors;
  EXPECT_EQ(files(), std::vector<std::string>{"errors.txt"}) << "no .part left";
}

// Port 61h: bits 0-3 read back as written, bit 4 flips with each refresh request (channel
// 1, every 15.1 us) and bit 5 is channel 2's output; bits 6 and 7 stay clear.
TEST(SpeakerPort, ReadsBackItsBitsTheRefreshAndChannel2) {
  testing_support::TestMachine pc;  // each port access 1 us
  EXPECT_EQ(platform::InPort(0x61) & 0xEF, 0x20) << "the gate low holds channel 2's output high";
  platform::OutPort(0x61, 0xFC);
  EXPECT_EQ(platform::InPort(0x61) & 0xCF, 0x0C);
  // Channel 2 as a one-shot of 1000 pulses (838 us), started by its gate: low, then high.
  platform::OutPort(0x43, 0xB2);
  platform::OutPort(0x42, 0xE8);
  platform::OutPort(0x42, 0x03);
  platform::OutPort(0x61, 0x01);
  EXPECT_EQ(platform::InPort(0x61) & 0x20, 0);
  platform::WaitMs(1);
  EXPECT_EQ(platform::InPort(0x61) & 0x20, 0x20);
  // 300 reads of 1 us: the refresh bit flips about 20 times.
  int flips = 0;
  Byte last = platform::InPort(0x61) & 0x10;
  for (int i = 0; i < 300; ++i) {
    const Byte now = platform::InPort(0x61) & 0x10;
    flips += now != last ? 1 : 0;
    last = now;
  }
  EXPECT_GE(flips, 19);
  EXPECT_LE(flips, 21);
}

// Each sample is the share of its time that the level was high: a step in the middle of a
// sample gives half the level, and the DC blocker then lets it sink back.
TEST(SpeakerSound, ASampleIsTheShareOfItsTimeTheLevelWasHigh) {
  platform::SpeakerState off;
  platform::SpeakerState on = off;
  on.data = true;  // channel 2 at rest holds its output high
  on.since_ns = 10'416;  // just before the middle of sample 0 (20833.3 ns long)
  platform::SpeakerSound sound(off);
  sound.add_change(on);
  std::vector<std::int16_t> samples;
  sound.render(1'000'000, samples);
  ASSERT_EQ(samples.size(), 48u);
  EXPECT_EQ(samples[0], 5000);  // 0.50002 of the level
  EXPECT_EQ(samples[1], 9990);  // the rest of the step, less the filter's 1/512
  EXPECT_LT(samples[47], samples[1]);
  // Rendered in pieces, the same samples.
  platform::SpeakerSound pieces(off);
  pieces.add_change(on);
  std::vector<std::int16_t> again;
  for (std::uint64_t until : {5'000ull, 30'000ull, 30'001ull, 500'000ull, 1'000'000ull}) pieces.render(until, again);
  EXPECT_EQ(again, samples);
}

}  // namespace
