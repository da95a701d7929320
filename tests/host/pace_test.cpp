// The pace of the machine: what a known sequence of operations costs at each speed, where
// the retraces fall in it, and that the accounting changes nothing that is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lumarc/ext/buffer.h"
#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/pc/pace.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::Machine;
using platform::MachineConfig;
using platform::PaceProfile;
using platform::Registers;
using testing_support::TestMachine;

MachineConfig WithPace(const PaceProfile& pace) {
  MachineConfig config;
  config.pace = pace;
  return config;
}

void Bios(Machine& machine, Byte ah, Byte al, platform::Word cx = 0, platform::Word dx = 0, Byte bl = 0) {
  Registers regs;
  regs.set_ah(ah);
  regs.set_al(al);
  regs.set_bl(bl);
  regs.cx = cx;
  regs.dx = dx;
  machine.interrupt(0x10, regs);
}

// One column of a shaded box as the direct path draws it: the bytes, then their charge.
void DirectColumn(Machine& machine, int x, int y, int height, Byte colour) {
  for (int row = y; row < y + height; ++row) machine.video_window()[row * 320 + x] = colour;
  platform::ChargeVideoWrites(static_cast<std::uint64_t>(height));
}

// A little of everything that is charged: a mode set, a 51x51 box drawn directly and read
// back a column, 100 BIOS pixels, five BIOS characters, a cursor move, a mode query, three
// key polls and a 20 ms pause.
void KnownSequence(Machine& machine) {
  Bios(machine, 0x00, 0x13);
  for (int x = 50; x <= 100; ++x) DirectColumn(machine, x, 50, 51, static_cast<Byte>(x));
  platform::ChargeVideoReads(51);
  for (platform::Word i = 0; i < 100; ++i) Bios(machine, 0x0C, static_cast<Byte>(i), i, 120);
  Bios(machine, 0x09, 'A', 5, 0, 14);
  Bios(machine, 0x02, 0, 0, 0x0203);
  Bios(machine, 0x0F, 0);
  for (int i = 0; i < 3; ++i) machine.key_waiting();
  machine.wait_ms(20);
}

TEST(Pace, AKnownSequenceCostsTheDocumentedTime) {
  struct Case {
    const char* speed;
    const PaceProfile& pace;
    std::uint64_t ns;
  };
  const Case cases[] = {
      // mode set + 2601 writes + 51 reads + 100 BIOS pixels + 5 characters + 2 other
      // services + 3 polls + the pause
      {"286", platform::kSpeed286,
       60'000'000 + 33'813'000 + 765'000 + 9'000'000 + 5'500'000 + 36'000 + 39'000 + 20'000'000},
      {"386", platform::kSpeed386,
       30'000'000 + 15'606'000 + 357'000 + 4'000'000 + 2'500'000 + 16'000 + 18'000 + 20'000'000},
      {"486", platform::kSpeed486,
       12'000'000 + 5'202'000 + 127'500 + 1'500'000 + 900'000 + 6'000 + 6'000 + 20'000'000},
      {"max", platform::kSpeedMax, 30'000 + 20'000'000},  // only the polls and the pause
  };
  for (const Case& c : cases) {
    TestMachine pc(WithPace(c.pace));
    KnownSequence(pc.machine());
    EXPECT_EQ(pc->now_ns(), c.ns) << "--speed " << c.speed;
  }
}

TEST(Pace, AWholeScreenCopiedAsABlockTakesTheDocumentedTime) {
  struct Case {
    const char* speed;
    const PaceProfile& pace;
    std::uint64_t ns;  // 64 000 bytes over the card's bus
  };
  const Case cases[] = {
      {"286", platform::kSpeed286, 48'000'000},  // 1.3 MB/s, 3.4 frames
      {"386", platform::kSpeed386, 19'200'000},  // 3.3 MB/s, 1.3 frames
      {"486", platform::kSpeed486, 3'200'000},   // 20 MB/s, a fifth of a frame
      {"max", platform::kSpeedMax, 0},
  };
  static const lumarc::Buffer buffer;
  for (const Case& c : cases) {
    TestMachine pc(WithPace(c.pace));
    lumarc::Start();
    const std::uint64_t before = pc->now_ns();
    lumarc::BlitBuffer(buffer);
    EXPECT_EQ(pc->now_ns() - before, c.ns) << "--speed " << c.speed;
  }
  // At the default pace the copy fits within two frames, and so lands between a retrace
  // and the one after the next.
  EXPECT_GT(64'000 * platform::kSpeed386.video_block_write_ns, platform::RetraceTimeNs(1));
  EXPECT_LE(64'000 * platform::kSpeed386.video_block_write_ns, platform::RetraceTimeNs(2));
}

TEST(Pace, ProfilesKeepTheirDocumentedProportions) {
  const std::uint64_t frame_ns = platform::RetraceTimeNs(1);
  const PaceProfile profiles[] = {platform::kSpeed286, platform::kSpeed386, platform::kSpeed486};
  // A shaded 51x51 box on the direct path spans at least a frame on the 286 and the 386,
  // so its colours visibly cycle; a BIOS pixel costs tens of microseconds, several times
  // a direct one, so the BIOS path visibly crawls.
  for (const PaceProfile* pace : {&platform::kSpeed286, &platform::kSpeed386}) {
    EXPECT_GE(51 * 51 * pace->video_write_ns, frame_ns);
    EXPECT_GE(pace->bios_write_pixel_ns, 10'000u);
  }
  for (const PaceProfile& pace : profiles) {
    EXPECT_GE(pace.bios_write_pixel_ns, 5 * pace.video_write_ns);
    EXPECT_GT(pace.video_read_ns, pace.video_write_ns) << "a read waits for the bus";
    EXPECT_GT(pace.key_poll_ns, 0u) << "a polling program must reach its next key";
  }
  // Each profile is slower than the next in every cost.
  for (std::size_t i = 0; i + 1 < std::size(profiles); ++i) {
    const PaceProfile& slow = profiles[i];
    const PaceProfile& fast = profiles[i + 1];
    EXPECT_GT(slow.video_write_ns, fast.video_write_ns);
    EXPECT_GT(slow.video_read_ns, fast.video_read_ns);
    EXPECT_GT(slow.bios_write_pixel_ns, fast.bios_write_pixel_ns);
    EXPECT_GT(slow.bios_write_char_ns, fast.bios_write_char_ns);
    EXPECT_GT(slow.bios_set_mode_ns, fast.bios_set_mode_ns);
    EXPECT_GT(slow.bios_other_ns, fast.bios_other_ns);
    EXPECT_GT(slow.key_poll_ns, fast.key_poll_ns);
    EXPECT_GT(slow.video_block_write_ns, fast.video_block_write_ns);
  }
  // A block move is held to the bus alone: far cheaper a byte than a step of a loop.
  for (const PaceProfile& pace : profiles) EXPECT_LE(10 * pace.video_block_write_ns, pace.video_write_ns);
}

TEST(Pace, TheAccountingChangesNothingThatIsDrawn) {
  TestMachine reference(WithPace(platform::kSpeedMax));
  KnownSequence(reference.machine());
  for (const PaceProfile* pace : {&platform::kSpeed286, &platform::kSpeed386, &platform::kSpeed486}) {
    TestMachine pc(WithPace(*pace));
    KnownSequence(pc.machine());
    EXPECT_TRUE(std::equal(pc.video(), pc.video() + platform::kVideoWindowBytes, reference.video()));
    EXPECT_TRUE(pc->palette() == reference->palette());
    EXPECT_EQ(pc->video_mode(), reference->video_mode());
  }
}

// Notes each retrace as a monitor sees it: its number, the clock, and how many columns of
// the box at x = 50..100 are on the screen.
class RetraceLog final : public platform::Host {
 public:
  struct Seen {
    std::uint64_t retrace;
    std::uint64_t now_ns;
    int columns;
  };
  void on_retrace(Machine& machine) override {
    int columns = 0;
    while (columns < 51 && machine.video_window()[50 * 320 + 50 + columns] != 0) ++columns;
    seen.push_back({machine.retraces(), machine.now_ns(), columns});
  }
  std::vector<Seen> seen;
};

TEST(Pace, RetracesFallWhereTheClockCrossesThem) {
  TestMachine pc(WithPace(platform::kSpeed386));
  RetraceLog log;
  pc->attach_host(&log);
  Bios(pc.machine(), 0x00, 0x13);  // 30 ms: retraces 1 and 2 pass in this one call
  ASSERT_EQ(log.seen.size(), 2u);
  EXPECT_EQ(log.seen[0].retrace, 1u);
  EXPECT_EQ(log.seen[1].retrace, 2u);
  EXPECT_EQ(log.seen[1].now_ns, 30'000'000u);

  // Retrace 3 falls at 42.80 ms, 12.80 ms into the box: each column costs 0.306 ms, so the
  // monitor shows the box with 42 of its 51 columns, and the next retrace (57.07 ms) none.
  log.seen.clear();
  for (int x = 50; x <= 100; ++x) DirectColumn(pc.machine(), x, 50, 51, 0x20);
  EXPECT_EQ(pc->now_ns(), 30'000'000u + 15'606'000u);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].retrace, 3u);
  EXPECT_EQ(log.seen[0].columns, 42);
  EXPECT_GE(log.seen[0].now_ns, platform::RetraceTimeNs(3));
  EXPECT_LT(log.seen[0].now_ns, platform::RetraceTimeNs(3) + 306'000);

  // At native speed the same box lands between two retraces, whole.
  TestMachine fast(WithPace(platform::kSpeedMax));
  RetraceLog fast_log;
  fast->attach_host(&fast_log);
  Bios(fast.machine(), 0x00, 0x13);
  for (int x = 50; x <= 100; ++x) DirectColumn(fast.machine(), x, 50, 51, 0x20);
  fast->wait_ms(15);
  ASSERT_EQ(fast_log.seen.size(), 1u);
  EXPECT_EQ(fast_log.seen[0].columns, 51);
}

}  // namespace
