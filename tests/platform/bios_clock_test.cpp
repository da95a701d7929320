// The BIOS's clock on the timer: the tick count at 0040:006C and interrupt 1Ah, IRQ 0 at the
// rate channel 0 is programmed for, and a program's own handlers of interrupts 08h and 1Ch.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "test_machine.h"

namespace {

using platform::Byte;
using platform::Word;
using testing_support::Interrupt;
using testing_support::TestMachine;

constexpr std::uint32_t kTicksPerDay = 0x1800B0;
const std::uint64_t kTickNs = platform::TimerClockTimeNs(65536);  // the first tick, 54.925 ms in

std::uint32_t TicksByInterrupt() {
  const platform::Registers regs = Interrupt(0x1A, 0x0000);
  return std::uint32_t{regs.cx} << 16 | regs.dx;
}

std::uint32_t TicksByPeek() {
  std::uint32_t ticks = 0;
  for (int i = 3; i >= 0; --i) ticks = ticks << 8 | platform::PeekByte(0x40, static_cast<Word>(0x6C + i));
  return ticks;
}

void SetTicks(std::uint32_t ticks) { Interrupt(0x1A, 0x0100, 0, static_cast<Word>(ticks >> 16), static_cast<Word>(ticks)); }

// What the handlers saw, for the test that installs them.
struct HandlerLog {
  std::vector<std::uint64_t> times_ns;
  std::vector<std::thread::id> threads;
  int depth = 0;
  int deepest = 0;
  int chained = 0;
};
HandlerLog handler_log;
platform::InterruptHandler previous_handler = nullptr;

void LoggingHandler() {
  HandlerLog& log = handler_log;
  log.deepest = std::max(log.deepest, ++log.depth);
  log.times_ns.push_back(platform::CurrentMachine().now_ns());
  log.threads.push_back(std::this_thread::get_id());
  --log.depth;
}

platform::MachineConfig At386() {
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;
  return config;
}

class BiosClock : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_log = {};
    previous_handler = nullptr;
  }
};

// The count after 10 s, from the BIOS's handlers alone and with a program's handler that
// makes each tick an event, at every pace.
TEST_F(BiosClock, TenSecondsAre182TicksAtEverySpeed) {
  for (const platform::PaceProfile* pace :
       {&platform::kSpeedMax, &platform::kSpeed286, &platform::kSpeed386, &platform::kSpeed486}) {
    for (bool handler : {false, true}) {
      SCOPED_TRACE(handler ? "a program's handler of 1Ch" : "the BIOS's handlers alone");
      platform::MachineConfig config;
      config.pace = *pace;
      TestMachine pc(config);
      handler_log = {};
      if (handler) platform::SetVector(0x1C, LoggingHandler);
      const std::uint32_t start = TicksByInterrupt();
      for (int i = 0; i < 10; ++i) platform::WaitMs(1000);
      EXPECT_EQ(TicksByInterrupt() - start, 182u);
      EXPECT_EQ(TicksByPeek() - start, 182u);
      if (handler) {
        EXPECT_EQ(handler_log.times_ns.size(), 182u);
      }
    }
  }
}

TEST_F(BiosClock, StartsAtTheTimeOfDayConfigured) {
  {
    TestMachine pc;  // midnight
    EXPECT_EQ(TicksByInterrupt(), 0u);
  }
  for (const auto& [time_of_day_ns, ticks] : std::vector<std::pair<std::uint64_t, std::uint32_t>>{
           {kTickNs - 1, 0}, {kTickNs, 1}, {43'200'000'000'000, 786521}, {86'399'000'000'000, kTicksPerDay - 16},
           {86'400'000'000'000, 0}}) {
    platform::MachineConfig config;
    config.bios_time_of_day_ns = time_of_day_ns;
    TestMachine pc(config);
    EXPECT_EQ(TicksByPeek(), ticks) << time_of_day_ns;
  }
}

TEST_F(BiosClock, TheCountWrapsAtMidnightAndTheFlagIsReadOnce) {
  for (bool events : {false, true}) {
    SCOPED_TRACE(events ? "ticks as events" : "ticks counted when read");
    TestMachine pc;
    if (events) platform::SetVector(0x1C, LoggingHandler);
    SetTicks(kTicksPerDay - 2);
    platform::WaitMs(170);  // three ticks: to a day, which is 0, and on to 1
    EXPECT_EQ(platform::PeekByte(0x40, 0x70), 1);
    platform::Registers regs = Interrupt(0x1A, 0x0000);
    EXPECT_EQ(regs.al(), 1);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 1);
    regs = Interrupt(0x1A, 0x0000);
    EXPECT_EQ(regs.al(), 0) << "read once";
    EXPECT_EQ(platform::PeekByte(0x40, 0x70), 0);
    // Setting the count clears the flag; a count set past a day runs on to the 32-bit wrap.
    SetTicks(0xFFFFFFFF);
    platform::WaitMs(60);
    regs = Interrupt(0x1A, 0x0000);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
    EXPECT_EQ(regs.al(), 0);
  }
}

// Channel 0 reprogrammed to a quarter of the count ticks four times as fast.
TEST_F(BiosClock, AFasterDivisorSpeedsTheTickUp) {
  for (bool events : {false, true}) {
    TestMachine pc;
    if (events) platform::SetVector(0x1C, LoggingHandler);
    const std::uint32_t start = TicksByInterrupt();
    platform::OutPort(0x43, 0x36);
    platform::OutPort(0x40, 0x00);
    platform::OutPort(0x40, 0x40);
    platform::WaitMs(10000);
    EXPECT_EQ(TicksByInterrupt() - start, 728u) << (events ? "events" : "counted");
  }
}

// Inside a pause each tick is taken at its own time; otherwise at the first call at or
// after it. Always on the program's thread, in order, never inside another handler.
TEST_F(BiosClock, AProgramsHandlerRunsAtEachTickInOrderOnTheProgramsThread) {
  TestMachine pc(At386());
  platform::SetVector(0x1C, LoggingHandler);
  platform::WaitMs(1000);
  ASSERT_EQ(handler_log.times_ns.size(), 18u);
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(handler_log.times_ns[i], platform::TimerClockTimeNs(65536 * (i + 1))) << i;
    EXPECT_EQ(handler_log.threads[i], std::this_thread::get_id());
  }
  // Port reads of 2 us each: the tick comes at the read that reaches it.
  handler_log = {};
  while (handler_log.times_ns.empty()) platform::InPort(0x61);
  const std::uint64_t due = platform::TimerClockTimeNs(65536 * 19);
  EXPECT_GE(handler_log.times_ns[0], due);
  EXPECT_LT(handler_log.times_ns[0], due + 2'000);
  EXPECT_EQ(handler_log.deepest, 1);
}

// The first call takes longer than a tick; the tick due meanwhile waits for its return.
void SlowFirstHandler() {
  HandlerLog& log = handler_log;
  log.deepest = std::max(log.deepest, ++log.depth);
  log.times_ns.push_back(platform::CurrentMachine().now_ns());
  if (log.times_ns.size() == 1) platform::WaitMs(70);
  --log.depth;
}

TEST_F(BiosClock, HandlersAreNeverNestedAndNoTickIsLost) {
  TestMachine pc;
  const std::uint32_t start = TicksByInterrupt();
  platform::SetVector(0x1C, SlowFirstHandler);
  platform::WaitMs(1000);
  EXPECT_EQ(handler_log.deepest, 1);
  ASSERT_EQ(handler_log.times_ns.size(), 18u);
  EXPECT_EQ(handler_log.times_ns[0], kTickNs);
  EXPECT_EQ(handler_log.times_ns[1], kTickNs + 70'000'000) << "taken when the first returned";
  EXPECT_EQ(handler_log.times_ns[2], platform::TimerClockTimeNs(3 * 65536));
  EXPECT_EQ(TicksByInterrupt() - start, 18u);
}

void ChainingHandler() {
  ++handler_log.chained;
  previous_handler();
}

TEST_F(BiosClock, HandlersChainToThePreviousOne) {
  TestMachine pc;
  platform::SetVector(0x1C, LoggingHandler);
  previous_handler = platform::GetVector(0x1C);
  platform::SetVector(0x1C, ChainingHandler);
  platform::WaitMs(1000);
  EXPECT_EQ(handler_log.chained, 18);
  EXPECT_EQ(handler_log.times_ns.size(), 18u);
  // A software interrupt 1Ch calls the handler too.
  platform::Registers regs;
  platform::Intr(0x1C, regs);
  EXPECT_EQ(handler_log.chained, 19);
}

void TickWithoutTheBios() { ++handler_log.chained; }
void TickThenTheBios() {
  ++handler_log.chained;
  previous_handler();
}

// A handler of 08h that does not call the BIOS's stops the count, as on the PC; one that
// does keeps it, and the BIOS's handler then calls 1Ch's.
TEST_F(BiosClock, AHandlerOf08hOwnsTheCount) {
  TestMachine pc;
  previous_handler = platform::GetVector(0x08);
  const std::uint32_t start = TicksByInterrupt();
  platform::SetVector(0x08, TickWithoutTheBios);
  platform::WaitMs(1000);
  EXPECT_EQ(handler_log.chained, 18);
  EXPECT_EQ(TicksByInterrupt(), start);
  platform::SetVector(0x08, TickThenTheBios);
  platform::SetVector(0x1C, LoggingHandler);
  platform::WaitMs(1000);
  EXPECT_EQ(handler_log.chained, 36);
  EXPECT_EQ(handler_log.times_ns.size(), 18u);
  EXPECT_EQ(TicksByInterrupt(), start + 18);
  // The BIOS's own again: the count goes on from machine time.
  platform::SetVector(0x08, previous_handler);
  platform::WaitMs(1000);
  EXPECT_EQ(TicksByInterrupt(), start + 36);
}

std::vector<Byte> counts_read;
void ReadChannel0() {
  platform::OutPort(0x43, 0x00);
  counts_read.push_back(platform::InPort(0x40));
  counts_read.push_back(platform::InPort(0x40));
}

// Right after IRQ 0 channel 0 has just reloaded: counting down from 65536 by 2, its high
// byte reads FFh.
TEST_F(BiosClock, RightAfterTheTickChannel0HasJustReloaded) {
  TestMachine pc(At386());
  counts_read.clear();
  platform::SetVector(0x1C, ReadChannel0);
  platform::WaitMs(200);
  ASSERT_EQ(counts_read.size(), 6u);
  for (std::size_t i = 0; i < counts_read.size(); i += 2) {
    EXPECT_EQ(counts_read[i] % 2, 0) << "mode 3's count is even";
    EXPECT_EQ(counts_read[i + 1], 0xFF);
  }
}

// Channel 0 latched through the ports at known machine times: the latch takes effect
// after the OUT's microsecond, at the timer's pulse then.
TEST_F(BiosClock, TheLatchReadsTheCountOfItsMachineTime) {
  const struct {
    Word at_ms;
    Word count;
  } cases[] = {{0, 0xFFFE}, {10, 0xA2C6}, {30, 0xE858}, {55, 0xFF4C}};
  for (const auto& c : cases) {
    TestMachine pc;
    platform::WaitMs(c.at_ms);
    platform::OutPort(0x43, 0x00);
    const Byte low = platform::InPort(0x40);
    const Byte high = platform::InPort(0x40);
    EXPECT_EQ(Word(low | high << 8), c.count) << "latched at " << c.at_ms << " ms";
  }
}

TEST_F(BiosClock, OnlyTheTimerVectorsCanBeSet) {
  TestMachine pc;
  for (Byte number : {Byte{0x09}, Byte{0x21}}) {
    try {
      platform::SetVector(number, LoggingHandler);
      FAIL() << "set vector " << int{number};
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.code, platform::kExitFailure);
      EXPECT_NE(exit.message.find("Run-time error: interrupt"), std::string::npos) << exit.message;
    }
  }
  EXPECT_THROW(platform::SetVector(0x1C, nullptr), platform::ProgramExit);
}

}  // namespace
