// The programmer's trace: its lines for a small known program, read back, and the whole
// show's BIOS calls through the programs' entry.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_files.h"
#include "demo/frame.h"
#include "platform/run_program.h"
#include "platform/run/trace_writer.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "run_captured.h"
#include "test_machine.h"

namespace {

using platform::Registers;
using testing_support::TestMachine;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Trace, ASmallProgramsCallsPortsAndKeysLineByLine) {
  TestMachine pc;  // native speed: a port access costs 1 us, a key poll 10 us
  std::ostringstream text;
  platform::TraceWriter trace(text);
  pc->set_trace(&trace);
  pc->press_key({'a', 0x1E});
  Registers regs;
  regs.ax = 0x0013;
  regs.es = 0x2000;
  platform::Intr(0x10, regs);
  platform::OutPort(0x3C8, 5);
  platform::InPort(0x3DA);
  platform::OutPortWord(0x3C8, 0x2A10);
  EXPECT_EQ(platform::NextKey(), 'a');
  regs.ax = 0x0100;
  platform::Intr(0x16, regs);  // nothing waits: the zero flag comes back set
  pc->set_trace(nullptr);

  const std::vector<std::string> want = {
      "0 int 10 in ax=0013 bx=0000 cx=0000 dx=0000 bp=0000 si=0000 di=0000 ds=0000 es=2000 fl=0000"
      " out ax=0013 bx=0000 cx=0000 dx=0000 bp=0000 si=0000 di=0000 ds=0000 es=2000 fl=0000",
      "0 out 03c8 05",
      "1000 in 03da 09",  // in the retrace that the machine starts in
      "2000 out 03c8 10",
      "3000 out 03c9 2a",
      "14000 key 1e61",
      "14000 int 16 in ax=0100 bx=0000 cx=0000 dx=0000 bp=0000 si=0000 di=0000 ds=0000 es=2000 fl=0000"
      " out ax=0100 bx=0000 cx=0000 dx=0000 bp=0000 si=0000 di=0000 ds=0000 es=2000 fl=0040",
  };
  EXPECT_EQ(Lines(text.str()), want);
}

// The timer's and the speaker's ports carry their names; with ticks traced, each IRQ 0 has a
// line at the time it was taken (in a pause, its own).
TEST(Trace, TheTimersPortsAreNamedAndTicksListedWhenAskedFor) {
  for (bool ticks : {false, true}) {
    TestMachine pc;
    std::ostringstream text;
    platform::TraceWriter trace(text, "the trace", ticks);
    pc->set_trace(&trace);
    platform::OutPort(0x43, 0xB6);
    platform::OutPort(0x42, 0x98);
    platform::OutPort(0x42, 0x0A);
    platform::OutPort(0x61, 0x03);
    platform::InPort(0x40);
    platform::WaitMs(120);
    pc->set_trace(nullptr);
    std::vector<std::string> want = {"0 out 0043 b6 timer-control", "1000 out 0042 98 timer-2",
                                     "2000 out 0042 0a timer-2", "3000 out 0061 03 speaker", "4000 in 0040 f6 timer-0"};
    if (ticks) want.insert(want.end(), {"54925402 irq 00", "109850803 irq 00"});
    EXPECT_EQ(Lines(text.str()), want);
  }
}

class TraceRun : public testing_support::CaptureDir {};

// The show, with the machine's own log of interrupt calls kept for the test to compare.
std::vector<platform::InterruptCall> logged_calls;
void LoggedShow() {
  platform::Machine& machine = platform::CurrentMachine();
  machine.record_interrupts(true);
  try {
    demo::Main();
  } catch (const platform::ProgramExit&) {
    logged_calls = machine.interrupt_log();
    throw;
  }
}

TEST_F(TraceRun, TheShowsTraceListsEveryVideoBiosCallWithItsRegisters) {
  std::vector<std::string> words = {"demo", "--headless", "--keys", "auto", "--trace", path("show.trace"), "/b"};
  std::string errors;
  const int code =
      testing_support::RunCaptured(platform::ProgramInfo{"demo", "the show", "[/b]"}, words, LoggedShow, errors, true);
  ASSERT_EQ(code, 0) << errors;

  std::ifstream file(path("show.trace"));
  std::vector<std::string> bios_lines;
  for (std::string line; std::getline(file, line);)
    if (line.find(" int 10 in ") != std::string::npos) bios_lines.push_back(line);
  std::vector<platform::InterruptCall> calls;
  for (const platform::InterruptCall& call : logged_calls)
    if (call.number == 0x10) calls.push_back(call);
  ASSERT_GT(calls.size(), 10000u);  // every pixel of the show through the BIOS
  ASSERT_EQ(bios_lines.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string& line = bios_lines[i];
    const std::size_t in = line.find(" in ") + 4;
    ASSERT_EQ(line.substr(in, line.find(" out ") - in), platform::TraceRegisters(calls[i].in)) << "call " << i;
  }
}

TEST_F(TraceRun, ATraceThatCannotBeWrittenStopsTheRunAtStart) {
  std::vector<std::string> words = {"demo", "--headless", "--trace", path("missing/show.trace")};
  std::string errors;
  const int code = testing_support::RunCaptured(platform::ProgramInfo{"demo", "the show", ""}, words, demo::Main, errors);
  EXPECT_EQ(code, platform::kExitFailure);
  EXPECT_NE(errors.find("cannot write " + path("missing/show.trace") + ": No such file or directory"),
            std::string::npos)
      << errors;
}

}  // namespace
