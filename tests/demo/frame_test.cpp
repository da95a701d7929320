// The demo's frame: its switch, its two key routines, its closing notice, and its whole
// run on a virtual clock, including the ways it can end early.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo/frame.h"
#include "lumarc/pixels.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "platform/video/scan_out.h"
#include "test_machine.h"

namespace {

using platform::KeyStroke;
using testing_support::TestMachine;

constexpr KeyStroke kA{'a', 0x1E};
constexpr KeyStroke kB{'b', 0x30};
constexpr KeyStroke kEnter{13, 0x1C};
constexpr KeyStroke kF1{0, 0x3B};

// Presses the given keys, one at each key wait of the program.
struct KeysAtWaits : platform::Host {
  explicit KeysAtWaits(std::vector<KeyStroke> keys) : pending(std::move(keys)) {}
  void on_key_wait(platform::Machine& m) override {
    ++waits;
    if (next < pending.size()) m.press_key(pending[next++]);
  }
  std::vector<KeyStroke> pending;
  std::size_t next = 0;
  int waits = 0;
};

// Answers the show's nine key waits with Space, and can press Ctrl-Break at a chosen wait
// or shortly after the last one.
struct ShowKeys : platform::Host {
  void on_key_wait(platform::Machine& m) override {
    ++waits;
    if (waits == break_at_wait) {
      m.press_ctrl_break();
      return;
    }
    m.press_key({' ', 0x39});
    if (waits == 9 && break_after_show) break_due_ns = m.now_ns() + 1'000'000;
  }
  std::uint64_t on_time(platform::Machine& m) override {
    if (m.now_ns() >= break_due_ns) {
      m.press_ctrl_break();
      break_due_ns = platform::kNever;
    }
    return break_due_ns;
  }
  int waits = 0;
  int break_at_wait = 0;
  bool break_after_show = false;
  std::uint64_t break_due_ns = platform::kNever;
};

// Runs the demo to its end and gives its exit code.
int RunDemo(TestMachine& pc, ShowKeys& keys) {
  pc->attach_host(&keys);
  try {
    demo::Main();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "the program returned without ending";
  return -1;
}

std::string NoticeText() {
  std::string text;
  for (std::string_view line : demo::ClosingNotice) (text += line) += '\n';
  return text;
}

TEST(DemoSwitch, OnlyAnExactFirstWordSelectsTheBios) {
  struct Case {
    const char* line;
    platform::Byte use_bios;
  };
  const Case cases[] = {{"", 0},       {"/b", 1},   {"/B", 1},    {"/b extra", 1}, {"/B /x", 1},
                        {"/bx", 0},    {"-b", 0},   {"b", 0},     {"x /b", 0},     {"/", 0},
                        {"  /b", 1},   {"/b/", 0}};
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.command_line = c.line;
    TestMachine pc(config);
    demo::StartModules();
    lumarc::UseBios = 7;  // whatever it held, the switch sets it
    demo::ReadSwitch();
    EXPECT_EQ(lumarc::UseBios, c.use_bios) << '"' << c.line << '"';
  }
}

TEST(DemoKeys, WaitAnyKeyDropsWaitingKeysAndTakesOneNewPressWhole) {
  TestMachine pc;
  KeysAtWaits host({kF1});
  pc->attach_host(&host);
  pc->press_key(kA);
  pc->press_key(kF1);
  demo::WaitAnyKey();
  EXPECT_EQ(host.waits, 1);       // it waited for a press made after the call began
  EXPECT_EQ(host.next, 1u);
  EXPECT_FALSE(platform::KeyWaiting());  // neither code of F1 is left for the next reader
}

TEST(DemoKeys, EnterPendingTakesKeysUpToTheFirstEnter) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> waiting;
    bool result;
    std::vector<platform::Byte> left;  // codes still to be read afterwards
  };
  const Case cases[] = {
      {"nothing waiting", {}, false, {}},
      {"two letters", {kA, kB}, false, {}},
      {"letter, Enter, letter", {kA, kEnter, kB}, true, {'b'}},
      {"Enter alone", {kEnter}, true, {}},
      {"function key, then Enter", {kF1, kEnter}, true, {}},
      {"Enter, then function key", {kEnter, kF1}, true, {0, 0x3B}},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    for (KeyStroke key : c.waiting) pc->press_key(key);
    EXPECT_EQ(demo::EnterPending(), c.result) << c.name;
    std::vector<platform::Byte> left;
    while (platform::KeyWaiting()) left.push_back(platform::NextKey());
    EXPECT_EQ(left, c.left) << c.name;
  }
}

TEST(DemoNotice, EighteenLinesInTheirLayout) {
  // Length and leading blanks of every line; 0 marks an empty line.
  const std::size_t lengths[demo::kNoticeLines] = {0,  10, 0,  40, 41, 47, 46, 48, 22,
                                                   0,  30, 22, 13, 28, 0,  55, 56, 43};
  const std::size_t blanks[demo::kNoticeLines] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2, 2, 0, 1, 1, 1};
  for (std::size_t i = 0; i < demo::kNoticeLines; ++i) {
    std::string_view line = demo::ClosingNotice[i];
    EXPECT_EQ(line.size(), lengths[i]) << "line " << i + 1 << ": " << line;
    if (line.empty()) continue;
    EXPECT_EQ(line.find_first_not_of(' '), blanks[i]) << "line " << i + 1;
    EXPECT_NE(line.back(), ' ') << "line " << i + 1;
  }
}

TEST(DemoNotice, NamesTheVersionThatTheProgramsReport) {
  EXPECT_EQ(demo::ClosingNotice[1], "Lumarc " LUMARC_VERSION);
}

TEST(DemoRun, PlaysItsFrameOnTheVirtualClockAndPrintsTheNotice) {
  for (const char* line : {"", "/b"}) {
    platform::MachineConfig config;
    config.command_line = line;
    TestMachine pc(config);
    ShowKeys keys;
    EXPECT_EQ(RunDemo(pc, keys), 0);
    EXPECT_EQ(keys.waits, 9);
    EXPECT_EQ(pc.console().text(), NoticeText());
    EXPECT_EQ(pc->video_mode(), 0x03);  // the close brought back the text mode of start-up
    EXPECT_EQ(lumarc::UseBios, line[0] ? 1 : 0);
    EXPECT_GE(pc->now_ns(), 600'000'000u);  // the shutdown's pause, in machine time only
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  return lines;
}

TEST(DemoNoticeOnScreen, TheTextScreenHoldsWhatStandardOutputGot) {
  TestMachine pc;
  ShowKeys keys;
  ASSERT_EQ(RunDemo(pc, keys), 0);
  const std::vector<std::string> lines = Lines(pc.console().text());
  ASSERT_EQ(lines.size(), demo::kNoticeLines);
  const platform::Byte* page = pc->text_memory();
  for (int row = 0; row < 25; ++row) {
    std::string shown;
    for (int column = 0; column < 80; ++column) {
      shown += static_cast<char>(page[(row * 80 + column) * 2]);
      ASSERT_EQ(page[(row * 80 + column) * 2 + 1], 0x07) << row << "," << column;
    }
    std::string want = row < 18 ? lines[static_cast<std::size_t>(row)] : "";
    want.resize(80, ' ');
    EXPECT_EQ(shown, want) << "row " << row;
  }
  EXPECT_EQ(pc->cursor(0).row, 18);
  EXPECT_EQ(pc->cursor(0).column, 0);

  // The monitor shows those lines in the 8x16 font, light grey on black, outside the
  // cursor's cell.
  platform::ScreenPicture picture;
  platform::ScanOut(pc.machine(), pc->retraces(), picture);
  ASSERT_EQ(picture.width, 720);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const int row = y / 16, column = x / 9;
      if (row == 18 && column == 0) continue;
      const std::string& line = row < 18 ? lines[static_cast<std::size_t>(row)] : std::string();
      const auto code = static_cast<platform::Byte>(column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : ' ');
      const bool lit = x % 9 < 8 && (platform::kFont8x16[code][static_cast<std::size_t>(y % 16)] >> (7 - x % 9)) & 1;
      ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y * 720 + x)], lit ? 0x07 : 0x00) << x << "," << y;
    }
  }
}

TEST(DemoNoticeOnScreen, AfterAFailedOpenTheNoticeIsOnTheGraphicsScreen) {
  platform::MachineConfig config;
  config.adapter = platform::Adapter::None;
  TestMachine pc(config);
  ShowKeys keys;
  ASSERT_EQ(RunDemo(pc, keys), 0);
  ASSERT_EQ(pc->video_mode(), 0x13);
  // In 40 columns each line takes length / 40 + 1 rows; 26 rows in all, so the screen
  // scrolled and its last 24 rows are the last 24 of them, above the cursor's blank row.
  std::vector<std::string> rows;
  for (const std::string& line : Lines(pc.console().text()))
    for (std::size_t at = 0; at <= line.size(); at += 40) rows.push_back(line.substr(at, 40));
  ASSERT_GE(rows.size(), 25u);
  rows.erase(rows.begin(), rows.end() - 24);
  rows.emplace_back();
  EXPECT_EQ(pc->cursor(0).row, 24);
  EXPECT_EQ(pc->cursor(0).column, 0);
  for (int row = 0; row < 25; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < static_cast<int>(text.size()); ++column) {
      const auto code = static_cast<platform::Byte>(text[static_cast<std::size_t>(column)]);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool lit = (platform::kFont8x8[code][static_cast<std::size_t>(y)] >> (7 - x)) & 1;
          ASSERT_EQ(pc.pixel(column * 8 + x, row * 8 + y), lit ? 0x0F : 0x00) << row << "," << column;
        }
    }
  }
  for (int x = 0; x < 320 * 8; ++x) ASSERT_EQ(pc.pixel(x % 320, 192 + x / 320), 0) << "the new bottom row";
}

TEST(DemoRun, FailedGraphicsOpenStillPlaysAndEndsWithZero) {
  platform::MachineConfig config;
  config.adapter = platform::Adapter::None;
  TestMachine pc(config);
  ShowKeys keys;
  EXPECT_EQ(RunDemo(pc, keys), 0);
  EXPECT_EQ(pc.console().text(), NoticeText());
  EXPECT_EQ(pc->video_mode(), 0x13);  // the close did nothing
}

TEST(DemoRun, CtrlBreakDuringTheShowEndsAtTheNextKeyRead) {
  TestMachine pc;
  ShowKeys keys;
  keys.break_at_wait = 3;
  EXPECT_EQ(RunDemo(pc, keys), 255);
  EXPECT_EQ(pc.console().text(), "^C\n");  // no notice
  EXPECT_EQ(pc->video_mode(), 0x13);       // and no close
}

TEST(DemoRun, CtrlBreakAfterTheShowStopsAtTheNoticesFirstLine) {
  TestMachine pc;
  ShowKeys keys;
  keys.break_after_show = true;
  EXPECT_EQ(RunDemo(pc, keys), 255);
  EXPECT_EQ(pc.console().text(), "^C\n");
  EXPECT_EQ(pc->video_mode(), 0x03);  // the close came before the notice
}

TEST(DemoRun, ConsoleErrorEndsWithTheRunTimeErrorAndNothingMore) {
  TestMachine pc;
  ShowKeys keys;
  pc->attach_host(&keys);
  pc.console().fail_writes();
  try {
    demo::Main();
    FAIL() << "the program returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_NE(exit.code, 0);
    EXPECT_NE(exit.code, 255);
    EXPECT_NE(exit.message.find("Run-time error"), std::string::npos);
  }
  EXPECT_EQ(pc.console().text(), "");
}

}  // namespace
