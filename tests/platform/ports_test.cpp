// The VGA's ports as a program drives them: the DAC's index and data sequences, the word
// accesses that the bus splits, and the input status register against machine time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/front/headless/headless_front.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"
#include "test_machine.h"
#include "test_session.h"

namespace {

using platform::Byte;
using platform::Rgb6;
using platform::Word;
using testing_support::TestMachine;

// One port access of a sequence: an OUT of `value`, or an IN expected to read `value`.
struct Access {
  bool out;
  Word port;
  Byte value;
};

void Play(const std::vector<Access>& accesses, const char* name) {
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    const Access& a = accesses[i];
    if (a.out)
      platform::OutPort(a.port, a.value);
    else
      EXPECT_EQ(platform::InPort(a.port), a.value) << name << ", access " << i << " at port " << std::hex << a.port;
  }
}

constexpr bool kOut = true;
constexpr bool kIn = false;

TEST(DacPorts, IndexAndDataSequences) {
  // The text mode's entry 1 is (0, 0, 42), 7 is (42, 42, 42), 8 is (0, 0, 21), 255 black.
  struct Case {
    const char* name;
    std::vector<Access> accesses;
  };
  const std::vector<Case> cases = {
      {"write one entry, read it back",
       {{kOut, 0x3C8, 7}, {kOut, 0x3C9, 10}, {kOut, 0x3C9, 20}, {kOut, 0x3C9, 30},
        {kOut, 0x3C7, 7}, {kIn, 0x3C9, 10}, {kIn, 0x3C9, 20}, {kIn, 0x3C9, 30}}},
      {"the write index goes on to the next entry",
       {{kOut, 0x3C8, 40}, {kOut, 0x3C9, 1}, {kOut, 0x3C9, 2}, {kOut, 0x3C9, 3}, {kIn, 0x3C8, 41},
        {kOut, 0x3C9, 4}, {kOut, 0x3C9, 5}, {kOut, 0x3C9, 6},
        {kOut, 0x3C7, 41}, {kIn, 0x3C9, 4}, {kIn, 0x3C9, 5}, {kIn, 0x3C9, 6}}},
      {"reading runs on through the entries",
       {{kOut, 0x3C7, 0}, {kIn, 0x3C9, 0}, {kIn, 0x3C9, 0}, {kIn, 0x3C9, 0},
        {kIn, 0x3C9, 0}, {kIn, 0x3C9, 0}, {kIn, 0x3C9, 42}}},
      {"writing wraps from entry 255 to entry 0",
       {{kOut, 0x3C8, 255}, {kOut, 0x3C9, 11}, {kOut, 0x3C9, 12}, {kOut, 0x3C9, 13},
        {kOut, 0x3C9, 21}, {kOut, 0x3C9, 22}, {kOut, 0x3C9, 23}, {kIn, 0x3C8, 1},
        {kOut, 0x3C7, 255}, {kIn, 0x3C9, 11}, {kIn, 0x3C9, 12}, {kIn, 0x3C9, 13},
        {kIn, 0x3C9, 21}, {kIn, 0x3C9, 22}, {kIn, 0x3C9, 23}}},
      {"only 6 bits of a value are kept",
       {{kOut, 0x3C8, 3}, {kOut, 0x3C9, 0xFF}, {kOut, 0x3C9, 0x40}, {kOut, 0x3C9, 0x7F},
        {kOut, 0x3C7, 3}, {kIn, 0x3C9, 63}, {kIn, 0x3C9, 0}, {kIn, 0x3C9, 63}}},
      {"a new index starts again at red",
       {{kOut, 0x3C8, 9}, {kOut, 0x3C9, 50}, {kOut, 0x3C8, 9}, {kOut, 0x3C9, 1}, {kOut, 0x3C9, 2},
        {kOut, 0x3C9, 3}, {kOut, 0x3C7, 9}, {kIn, 0x3C9, 1}, {kOut, 0x3C7, 9}, {kIn, 0x3C9, 1},
        {kIn, 0x3C9, 2}}},
      {"the state register tells the last index written",
       {{kIn, 0x3C7, 0}, {kOut, 0x3C7, 5}, {kIn, 0x3C7, 3}, {kOut, 0x3C8, 5}, {kIn, 0x3C7, 0}}},
      {"the write index reads back, and moves on after each blue",
       {{kOut, 0x3C8, 40}, {kIn, 0x3C8, 40}, {kOut, 0x3C9, 1}, {kOut, 0x3C9, 2}, {kIn, 0x3C8, 40},
        {kOut, 0x3C9, 3}, {kIn, 0x3C8, 41}}},
      {"a read index makes the write index the next entry, and reading leaves it there",
       {{kOut, 0x3C7, 7}, {kIn, 0x3C8, 8}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42},
        {kIn, 0x3C9, 0}, {kIn, 0x3C8, 8}, {kOut, 0x3C7, 0xFF}, {kIn, 0x3C8, 0x00}}},
      {"a write index leaves the read index where it was",
       {{kOut, 0x3C7, 7}, {kOut, 0x3C8, 0x0F}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42},
        {kIn, 0x3C9, 0}, {kIn, 0x3C9, 0}, {kIn, 0x3C9, 21}}},
      {"values written after a read index fill the next entry",
       {{kOut, 0x3C7, 7}, {kOut, 0x3C9, 11}, {kOut, 0x3C9, 12}, {kOut, 0x3C9, 13}, {kIn, 0x3C8, 9},
        {kOut, 0x3C7, 7}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42}, {kIn, 0x3C9, 42},
        {kIn, 0x3C9, 11}, {kIn, 0x3C9, 12}, {kIn, 0x3C9, 13}}},
      {"the mask reads back; ports with nothing on them read FFh",
       {{kIn, 0x3C6, 0xFF}, {kOut, 0x3C6, 0x0F}, {kIn, 0x3C6, 0x0F}, {kIn, 0x0300, 0xFF}}},
      {"feature control and the miscellaneous output read back as the text mode set them",
       {{kIn, 0x3CA, 0x00}, {kIn, 0x3CC, 0x67}, {kOut, 0x3CA, 0x55}, {kIn, 0x3CA, 0x00}}},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    Play(c.accesses, c.name);
  }
}

TEST(DacPorts, AnEntryChangesOnlyWhenItsBlueArrives) {
  TestMachine pc;
  const platform::Palette start = pc->palette();
  const Rgb6 before = start[20];
  platform::OutPort(0x3C8, 20);
  platform::OutPort(0x3C9, 63);
  platform::OutPort(0x3C9, 0);
  EXPECT_EQ(pc->palette()[20], before);
  platform::OutPort(0x3C9, 5);
  EXPECT_EQ(pc->palette()[20], (Rgb6{63, 0, 5}));
  for (std::size_t i = 0; i < 256; ++i)
    if (i != 20) {
      EXPECT_EQ(pc->palette()[i], start[i]) << i;
    }
}

TEST(DacPorts, WordAccessesAreTwoByteAccessesLowByteFirst) {
  TestMachine pc;
  platform::OutPortWord(0x3C8, 0x2A10);  // index 10h at 3C8h, red 2Ah at 3C9h
  platform::OutPortWord(0x3C9, 0x0B0C);  // green 0Ch, then 0Bh at 3CAh, which holds nothing
  platform::OutPort(0x3C9, 0x0D);        // blue
  EXPECT_EQ(pc->palette()[0x10], (Rgb6{0x2A, 0x0C, 0x0D}));
  platform::OutPort(0x3C7, 0x10);
  EXPECT_EQ(platform::InPortWord(0x3C9), 0x002A);  // red, then feature control's 00h at 3CAh
  EXPECT_EQ(platform::InPortWord(0x3C8), 0x0C11);  // the write index past the read index, then green
}

TEST(DacPorts, AModeSetLeavesTheDacInTheWriteState) {
  struct Case {
    Word mode;
    Byte write_index;  // past the entries that the mode set loads
    Byte misc_output;
  };
  const Case cases[] = {{0x0013, 0, 0x63}, {0x0003, 64, 0x67}};
  for (const Case& c : cases) {
    TestMachine pc;
    platform::OutPort(0x3C7, 0x20);
    platform::Registers regs;
    regs.ax = c.mode;
    platform::Intr(0x10, regs);
    Play({{kIn, 0x3C7, 0}, {kIn, 0x3C8, c.write_index}, {kIn, 0x3CC, c.misc_output}, {kIn, 0x3CA, 0}},
         c.mode == 0x13 ? "mode 13h" : "mode 03h");
  }
}

TEST(DacPorts, EveryAccessCostsThePortTime) {
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;
  TestMachine pc(config);
  platform::OutPort(0x3C8, 0);
  platform::InPort(0x3DA);
  platform::OutPortWord(0x3C8, 0);
  platform::InPortWord(0x3DA);
  EXPECT_EQ(pc->now_ns(), 6 * platform::kSpeed386.port_io_ns);
}

TEST(DacPorts, APaletteOnlyChangeIsANewPicture) {
  TestMachine pc;
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  platform::ScreenPicture before, after;
  platform::ScanOut(pc.machine(), 0, before);
  platform::OutPort(0x3C8, 0);
  for (Byte v : {Byte{63}, Byte{0}, Byte{0}}) platform::OutPort(0x3C9, v);
  platform::ScanOut(pc.machine(), 0, after);
  EXPECT_EQ(before.pixels, after.pixels);
  EXPECT_NE(before, after);
  EXPECT_EQ(after.palette[0], (Rgb6{63, 0, 0}));
}

// --- the input status register

constexpr Byte kRetrace = 0x08;
constexpr Byte kBlank = 0x01;

TEST(InputStatus, BitsFollowTheFrameAcrossSeveralFrames) {
  // A frame is 449 lines from its retrace's start: 2 lines of retrace, blanking to line 36,
  // the 400 displayed lines 37-436 (each blank from character clock 80 to 97 of its 100),
  // blanking from line 437 on.
  const double line_ns = 1e12 / 70086.0 / 449.0;
  struct Case {
    double line;  // lines after the retrace's start, fractions into a line included
    Byte status;
  };
  const Case cases[] = {
      {0.0, kRetrace | kBlank},  {1.0, kRetrace | kBlank}, {1.99, kRetrace | kBlank},
      {2.01, kBlank},            {20.5, kBlank},           {36.99, kBlank},
      {37.01, 0},                {37.79, 0},               {37.805, kBlank},
      {37.9, kBlank},            {37.975, kBlank},         {37.985, 0},
      {38.0, 0},                 {240.3, 0},               {240.85, kBlank},
      {436.5, 0},                {436.85, kBlank},         {436.99, 0},
      {437.01, kBlank},          {448.99, kBlank},
  };
  TestMachine pc;
  for (std::uint64_t frame : {0ull, 1ull, 7ull, 70086ull}) {
    for (const Case& c : cases) {
      const std::uint64_t at = platform::RetraceTimeNs(frame) + static_cast<std::uint64_t>(c.line * line_ns);
      if (at > pc->now_ns()) pc->advance_ns(at - pc->now_ns());
      EXPECT_EQ(pc->input_status(), c.status) << "frame " << frame << ", line " << c.line;
    }
  }
}

TEST(InputStatus, AProgramPollingAtEachSpeedMeasuresTheFramesTimes) {
  // What a program learns by polling 3DAh through a frame, on the machine's clock.
  const double line_ns = 1e12 / 70086.0 / 449.0;
  for (const platform::PaceProfile& pace : {platform::kSpeedMax, platform::kSpeed286, platform::kSpeed386,
                                            platform::kSpeed486}) {
    platform::MachineConfig config;
    config.pace = pace;
    // Every read, each on its own: the loop looks at the clock from outside the machine,
    // as no program can, so the machine would take it for a bare wait for the retrace.
    config.jump_key_waits = false;
    TestMachine pc(config);
    const double tolerance_ns = static_cast<double>(pace.port_io_ns);
    while (!(platform::InPort(0x3DA) & kRetrace)) {
    }
    const std::uint64_t start_ns = platform::RetraceTimeNs(pc->retraces());
    struct Sample {
      double line;
      Byte status;
    };
    std::vector<Sample> samples;
    while (pc->now_ns() < platform::RetraceTimeNs(pc->retraces() + 1) - pace.port_io_ns) {
      const Byte status = platform::InPort(0x3DA);
      samples.push_back({static_cast<double>(pc->now_ns() - start_ns) / line_ns, status});
    }
    auto first = [&](auto predicate) {
      for (const Sample& s : samples)
        if (predicate(s)) return s.line;
      return -1.0;
    };
    const double retrace_end = first([](const Sample& s) { return !(s.status & kRetrace); });
    const double display_start = first([](const Sample& s) { return !(s.status & kBlank); });
    EXPECT_NEAR(retrace_end * line_ns, 2 * line_ns, tolerance_ns) << "the retrace lasts 2 lines (63.6 us)";
    EXPECT_NEAR(display_start * line_ns, 37 * line_ns, tolerance_ns) << "37 lines of top blanking";
    int displayed = 0, blank = 0;
    for (const Sample& s : samples) {
      if (s.line < 37.0 || s.line >= 437.0) {
        EXPECT_EQ(s.status & kBlank, kBlank) << "vertical blanking at line " << s.line;
        continue;
      }
      EXPECT_EQ(s.status & kRetrace, 0) << "line " << s.line;
      ++(s.status & kBlank ? blank : displayed);
    }
    EXPECT_NEAR(static_cast<double>(blank) / (blank + displayed), 0.18, 0.01) << "of each displayed line, at "
                                                                               << pace.port_io_ns << " ns a poll";
  }
}

TEST(InputStatus, APollingLoopReachesEachRetraceAtItsStart) {
  // The classic wait: while in a retrace wait for it to end, then wait for the next.
  for (const platform::PaceProfile& pace : {platform::kSpeedMax, platform::kSpeed286, platform::kSpeed386,
                                            platform::kSpeed486}) {
    platform::MachineConfig config;
    config.pace = pace;
    TestMachine pc(config);
    for (std::uint64_t k = 1; k <= 5; ++k) {
      while (platform::InPort(0x3DA) & kRetrace) {
      }
      while (!(platform::InPort(0x3DA) & kRetrace)) {
      }
      EXPECT_EQ(pc->retraces(), k);
      EXPECT_GE(pc->now_ns(), platform::RetraceTimeNs(k));
      EXPECT_LE(pc->now_ns(), platform::RetraceTimeNs(k) + pace.port_io_ns);
    }
  }
}

TEST(InputStatus, AKeyWaitThatAlsoPollsTheRetraceKeepsEveryFrame) {
  // A loop that waits for each retrace and looks for a key between is waiting for a key
  // (the auto key answers it), but its retraces are its own: none is jumped over.
  struct Outcome {
    int frames;
    std::uint64_t end_ns;
    int key_waits;
  };
  std::vector<Outcome> outcomes;
  for (bool jump : {false, true}) {
    platform::MachineConfig config;
    config.pace = platform::kSpeed386;
    config.jump_key_waits = jump;
    std::string error;
    testing_support::TestSession pc(testing_support::Headless(*platform::ParseKeyScript("auto", error), config));
    int frames = 0;
    while (!platform::KeyWaiting()) {
      while (platform::InPort(0x3DA) & kRetrace) {
      }
      while (!(platform::InPort(0x3DA) & kRetrace)) {
      }
      ++frames;
    }
    outcomes.push_back({frames, pc->now_ns(), pc->key_waits()});
  }
  EXPECT_EQ(outcomes[0].key_waits, 1);
  EXPECT_GT(outcomes[0].frames, 70);  // a second's wait for the auto key, and the polls before
  for (const Outcome& o : outcomes) {
    EXPECT_EQ(o.frames, outcomes[0].frames);
    EXPECT_EQ(o.end_ns, outcomes[0].end_ns);
    EXPECT_EQ(o.key_waits, outcomes[0].key_waits);
  }
}

}  // namespace
