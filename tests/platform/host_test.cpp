// The headless host: its option parser, key scripts, scripted keys on virtual time and
// PNG snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_files.h"
#include "platform/capture/png_writer.h"
#include "platform/front/headless/headless_front.h"
#include "platform/run/options.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "test_machine.h"
#include "test_session.h"

namespace {

using platform::KeyStroke;
using testing_support::TestMachine;

// The parser's message is copied out on success too, so a caller that passes error gets whatever
// the parse left there.
std::optional<platform::HostOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string message;
  auto options = platform::ParseHostOptions(args, message);
  if (error) *error = message;
  return options;
}

// Program words start at the first word that is no host option, or right after "--", which is
// itself dropped. From then on a host option's spelling is plain text: in "/b --headless" the run
// stays windowed.
TEST(HostOptions, OptionsEndAtTheProgramsFirstWordOrAtDoubleDash) {
  struct Case {
    std::vector<std::string> args;
    bool headless;
    std::string command_line;
  };
  const Case cases[] = {
      {{}, false, ""},
      {{"/b"}, false, "/b"},
      {{"--headless", "/B"}, true, "/B"},
      {{"-b"}, false, "-b"},
      {{"x", "/b"}, false, "x /b"},
      {{"--headless", "--", "--headless"}, true, "--headless"},
      {{"/b", "--headless"}, false, "/b --headless"},
      // Empty words keep their blanks, the first one too.
      {{"", "/b"}, false, " /b"},
      {{"--", "", ""}, false, " "},
  };
  // JoinCommandLine puts one blank between words, so two empty words give " " and an empty word
  // before "/b" gives " /b".
  for (const Case& c : cases) {
    auto options = Parse(c.args);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->headless, c.headless);
    EXPECT_EQ(platform::JoinCommandLine(options->program_words), c.command_line);
  }
}

// A value may follow its option after '=' or as the next argument; both forms are mixed here on
// purpose.
TEST(HostOptions, ValuesAndErrors) {
  auto options = Parse({"--snapshot=out", "--keys", "Enter,auto", "--adapter", "none", "--snapshot-at", "1500ms,2s"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->snapshot_dir, "out");
  EXPECT_TRUE(options->keys.auto_keys);
  // "auto" sets a flag and adds no entry to the list, so "Enter,auto" leaves one key.
  ASSERT_EQ(options->keys.keys.size(), 1u);
  EXPECT_EQ(options->adapter, platform::Adapter::None);
  EXPECT_EQ(options->snapshot_at_ns, (std::vector<std::uint64_t>{1'500'000'000, 2'000'000'000}));
  EXPECT_EQ(options->key_gap_ns, platform::kDefaultKeyGapNs);
  // Without --until the optional stays empty, which differs from a limit of 0.
  EXPECT_FALSE(options->until_ns);

  // Two scripts are read as one: the second's first key follows the first's mouse event.
  auto timing = Parse({"--key-gap", "100ms", "--until=2.5s", "--keys", "a move@1s:0,0", "--keys", "b+1s"});
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->key_gap_ns, 100'000'000u);
  EXPECT_EQ(timing->until_ns, 2'500'000'000u);
  ASSERT_EQ(timing->keys.keys.size(), 2u);
  // after_mouse is an index into the mouse list. The move of the first script is event 0, and b's
  // "+1s" counts from it because the lists are joined before the link is made.
  EXPECT_EQ(timing->keys.keys[1].after_mouse, 0u);
  EXPECT_EQ(timing->keys.mouse.size(), 1u);

  struct Bad {
    std::vector<std::string> args;
    std::string says;
  };
  // The press limit counts repeats and runs across scripts: a*100000 and one more b is 100001, and
  // so is 50000 + 50000 + 1 over two --keys. A list of times may have no empty item at either end,
  // and --snapshot-at needs --snapshot beside it.
  const Bad bad[] = {
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--keys"}, "requires an argument"},
      {{"--keys", "Shift-Q"}, "unknown key"},
      {{"--headless=yes"}, "doesn't allow an argument"},
      {{"--adapter", "cga"}, "expected vga, ega or none"},
      {{"--snapshot", "d", "--snapshot-at", "soon"}, "expected times"},
      {{"--snapshot", "d", "--snapshot-at", "1s,"}, "expected times"},
      {{"--snapshot", "d", "--snapshot-at", ",1s"}, "expected times"},
      {{"--snapshot-at", "1s"}, "say where the snapshots go"},
      {{"--record", "show.png"}, "must end in .gif"},
      {{"--record", ".gif.png"}, "must end in .gif"},
      {{"--keys", "a*100000,b"}, "more than 100000 presses"},
      {{"--keys", "a*50000", "--keys", "b*50000,c"}, "more than 100000 presses"},
      {{"--key-gap", "0s"}, "--key-gap: expected a time above 0"},
      {{"--key-gap", "fast"}, "expected a time above 0"},
      {{"--until", "soon"}, "--until: expected a machine time"},
      {{"--until", "1000000001s"}, "expected a machine time"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(Parse(b.args, &error));
    // A row names just a piece of the message, so the wording around it can change without
    // touching the table.
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

// Host options that come after the program's first word have no effect but are listed in
// misplaced_options, so the user can be told.
TEST(HostOptions, ShortFormsAndHostOptionsAmongTheProgramsWords) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::vector<std::string> misplaced;
  };
  // In the fourth row "--record" is listed without its value "x.gif", "--speed=max" is listed
  // whole, and "--frob" is left out because it is no host option. After "--" nothing counts as
  // misplaced, as the user asked for program words.
  const Case cases[] = {
      {{"-h"}, true, false, {}},
      {{"-V", "/b"}, false, true, {}},
      {{"/b", "-h"}, false, false, {"-h"}},
      {{"--headless", "/b", "--record", "x.gif", "--speed=max", "--frob"}, false, false, {"--record", "--speed=max"}},
      {{"--headless", "--", "/b", "--record", "x.gif"}, false, false, {}},
  };
  for (const Case& c : cases) {
    auto options = Parse(c.args);
    ASSERT_TRUE(options) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options->help, c.help) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options->version, c.version) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options->misplaced_options, c.misplaced) << ::testing::PrintToString(c.args);
  }
}

TEST(HostOptions, EveryOptionOfTheHelpIsKnownAsOne) {
  const std::string help = platform::HostOptionsHelp();
  int seen = 0;
  for (std::size_t at = help.find("  --"); at != std::string::npos; at = help.find("  --", at + 1)) {
    // `at` is the first of the two blanks, so the name starts at at + 2. For "  --keys " the next
    // blank is at 8, and 8 - 0 - 2 gives the six characters of "--keys".
    const std::string name = help.substr(at + 2, help.find_first_of(" \n", at + 2) - at - 2);
    EXPECT_TRUE(platform::IsHostOption(name)) << name;
    ++seen;
  }
  // Guards the loop itself: if the help's layout changed and the search found nothing, the checks
  // above would pass without having run.
  EXPECT_GT(seen, 10);
  EXPECT_TRUE(platform::IsHostOption("--keys=auto"));
  EXPECT_FALSE(platform::IsHostOption("--frob"));
  EXPECT_FALSE(platform::IsHostOption("/b"));
}

// A key is a character code and a scan code. Keys without a character have 0 in the first place,
// and a capital letter changes the character but keeps the scan code.
TEST(KeyScript, NamesGiveTheirBiosCodes) {
  struct Case {
    const char* name;
    KeyStroke key;
  };
  // The function keys are not one run of codes: F10 is 44h but F12 is 86h, so a code can't be
  // computed from the number alone. "esc" shows that the names of keys ignore case.
  const Case cases[] = {
      {"a", {'a', 0x1E}},       {"Z", {'Z', 0x2C}},       {"7", {'7', 0x08}},
      {"0", {'0', 0x0B}},       {"Enter", {13, 0x1C}},    {"esc", {27, 0x01}},
      {"Space", {' ', 0x39}},   {"Tab", {9, 0x0F}},       {"Backspace", {8, 0x0E}},
      {"F1", {0, 0x3B}},        {"F10", {0, 0x44}},       {"F12", {0, 0x86}},
      {"Up", {0, 0x48}},        {"Left", {0, 0x4B}},      {"PgDn", {0, 0x51}},
  };
  for (const Case& c : cases) {
    auto key = platform::KeyByName(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
  EXPECT_FALSE(platform::KeyByName("F13"));
  EXPECT_FALSE(platform::KeyByName("!"));
}

// Commas and blanks both separate the keys, together or alone.
TEST(KeyScript, TimesRepeatsAutoAndCtrlBreak) {
  std::string error;
  auto script = platform::ParseKeyScript("Enter@1.5s, Space*2 Ctrl-Break auto", error);
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(script->auto_keys);
  // Enter, two presses from Space*2, and Ctrl-Break make four entries; auto adds none.
  ASSERT_EQ(script->keys.size(), 4u);
  EXPECT_EQ(script->keys[0].at_ns, 1'500'000'000u);
  EXPECT_EQ(script->keys[1].key, (KeyStroke{' ', 0x39}));
  // The second Space of the repeat. A key without a time has an empty at_ns, not 0, and is held
  // back for a wait of the program.
  EXPECT_FALSE(script->keys[2].at_ns);
  EXPECT_TRUE(script->keys[3].ctrl_break);

  // A time needs its unit, so "@5" is refused, and a repeat count must be a number of at least 1.
  for (const char* bad : {"Enter@", "Enter@5", "Space*0", "Space*x", "Nope"})
    EXPECT_FALSE(platform::ParseKeyScript(bad, error)) << bad;
}

// A key of the script as the parser gives it.
platform::ScriptedKey Key(KeyStroke word, int usage, std::optional<std::uint64_t> at_ns = {},
                          std::optional<std::uint64_t> after_ns = {}, std::uint64_t hold_ns = 0,
                          std::optional<std::size_t> after_mouse = {}) {
  // ctrl_break keeps its default here; the test that needs it set builds that key by hand.
  platform::ScriptedKey key;
  key.key = word;
  key.usage = usage;
  key.at_ns = at_ns;
  key.after_ns = after_ns;
  key.hold_ns = hold_ns;
  key.after_mouse = after_mouse;
  return key;
}

// A key may carry three suffixes: '@' gives a machine time, '+' a time after the previous event,
// and '/' how long it is held. at_ns, after_ns and hold_ns take them separately, and a hold may
// stand with either time or with none.
TEST(KeyScript, RelativeTimesHoldsAndModifiers) {
  constexpr std::uint64_t kMs = 1'000'000;
  constexpr KeyStroke kRight{0, 0x4D};
  constexpr KeyStroke kA{'a', 0x1E};
  constexpr KeyStroke kNoWord{};
  platform::ScriptedKey ctrl_break;
  ctrl_break.ctrl_break = true;
  ctrl_break.after_ns = 1000 * kMs;
  struct Case {
    const char* script;
    std::vector<platform::ScriptedKey> keys;
  };
  // A '+' time on a repeat belongs to each press, so "Right*2+250ms" equals two keys of 250 ms
  // each. In the last row the move is mouse event 0, the click's press 1 and its release 2; "a+1s"
  // links to 1, so the hold of the click does not delay the key. The a after it has no '+' and so
  // no link.
  const Case cases[] = {
      {"Right+0.5s Right+500ms", {Key(kRight, 0x4F, {}, 500 * kMs), Key(kRight, 0x4F, {}, 500 * kMs)}},
      {"Right*2+250ms", {Key(kRight, 0x4F, {}, 250 * kMs), Key(kRight, 0x4F, {}, 250 * kMs)}},
      {"a@2s/1.5s a+0.5s/300ms a/1s",
       {Key(kA, 0x04, 2000 * kMs, {}, 1500 * kMs), Key(kA, 0x04, {}, 500 * kMs, 300 * kMs),
        Key(kA, 0x04, {}, {}, 1000 * kMs)}},
      // The modifiers have no word of their own.
      {"Shift@1s/2s RSHIFT ctrl+1s alt/1s",
       {Key(kNoWord, 0xE1, 1000 * kMs, {}, 2000 * kMs), Key(kNoWord, 0xE5), Key(kNoWord, 0xE0, {}, 1000 * kMs),
        Key(kNoWord, 0xE2, {}, {}, 1000 * kMs)}},
      // An uppercase letter keeps its capital; its place is the letter's.
      {"A F11 9", {Key({'A', 0x1E}, 0x04), Key({0, 0x85}, 0x44), Key({'9', 0x0A}, 0x26)}},
      // Ctrl+Break's own '+' is no time.
      {"Ctrl+Break+1s", {ctrl_break}},
      // After a mouse event, the key's previous event is that event: a click's press.
      {"move@1s:1,1 click@2s:3,3 a+1s a move@5s:0,0",
       {Key(kA, 0x04, {}, 1000 * kMs, 0, 1), Key(kA, 0x04)}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto script = platform::ParseKeyScript(c.script, error);
    ASSERT_TRUE(script) << c.script << ": " << error;
    EXPECT_EQ(script->keys, c.keys) << c.script;
  }

  struct Bad {
    const char* script;
    const char* says;
  };
  // A hold must be longer than zero, and Ctrl-Break takes none. The left modifier is called plain
  // "Shift", so "LShift" is no name.
  const Bad bad[] = {
      {"a+", "bad time in key 'a+'"},
      {"a+1", "bad time"},
      {"a+x", "bad time"},
      {"a+1000000001s", "at most 1000000000s"},
      {"a@1s/", "bad hold in key 'a@1s/'"},
      {"a/0s", "bad hold"},
      {"a/soon", "bad hold"},
      {"Ctrl-Break@1s/1s", "Ctrl-Break cannot be held"},
      {"Shift-Q", "unknown key 'Shift-Q'"},
      {"LShift", "unknown key"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(platform::ParseKeyScript(b.script, error)) << b.script;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.script << ": " << error;
  }
}

// Mouse events go to a list of their own, so the script's seven items leave just a and b among the
// keys. The comma inside "10,20" belongs to the position and does not end the item.
TEST(KeyScript, MouseEventsBetweenKeys) {
  using Button = platform::ScriptedMouse::Button;
  std::string error;
  auto script = platform::ParseKeyScript("a, move@1s:10,20 click@2s:100,50, PRESS@3s:0,0 release@3.5s:319,199 b", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->keys.size(), 2u);
  // A click becomes two events at one position: the press at its time and the release kClickHoldNs
  // later. A move has Button::Keep, which leaves the button as it was.
  const std::vector<platform::ScriptedMouse> want = {
      {1'000'000'000, 10, 20, Button::Keep},
      {2'000'000'000, 100, 50, Button::Down},
      {2'000'000'000 + platform::kClickHoldNs, 100, 50, Button::Up},
      {3'000'000'000, 0, 0, Button::Down},
      {3'500'000'000, 319, 199, Button::Up},
  };
  EXPECT_EQ(script->mouse, want);

  // Positions are pixels of the 320x200 screen, so 319,199 is the last one allowed and 320,0 or
  // 0,200 is refused. Signs, missing halves and trailing letters are refused too.
  for (const char* bad : {"move@1s:10", "move@1s:10,", "click@1s:320,0", "click@1s:0,200", "move@1s:-1,5",
                          "move@x:1,2", "move@1s,1,2", "move@1s:1,2x"})
    EXPECT_FALSE(platform::ParseKeyScript(bad, error)) << bad;
}

// on_time carries out what is due at the machine's present time and returns when it wants to be
// called next. No host is attached here, so the test advances the clock and calls it by hand.
TEST(KeyScript, TheFeedMovesThePointerAndHoldsAClick) {
  platform::MachineConfig config;
  config.mouse_driver = true;
  TestMachine pc(config);
  std::string error;
  // The move at 1050 ms falls inside the click's hold, so three events interleave: press at 1 s,
  // move at 1.05 s, release at 1.1 s.
  platform::KeyFeed feed(*platform::ParseKeyScript("click@1s:100,50 move@1050ms:200,60", error));
  // At time 0 nothing is due; the call just reports the first event.
  EXPECT_EQ(feed.on_time(pc.machine()), 1'000'000'000u);
  EXPECT_FALSE(feed.exhausted());
  pc->advance_ns(1'000'000'000);
  EXPECT_EQ(feed.on_time(pc.machine()), 1'050'000'000u);
  EXPECT_EQ(pc->mouse_input().x, 100);
  EXPECT_EQ(pc->mouse_input().buttons, 1);
  pc->advance_ns(50'000'000);
  feed.on_time(pc.machine());
  EXPECT_EQ(pc->mouse_input().x, 200);
  EXPECT_EQ(pc->mouse_input().buttons, 1);  // still held: a move keeps the button
  pc->advance_ns(50'000'000);
  EXPECT_EQ(feed.on_time(pc.machine()), platform::kNever);
  EXPECT_EQ(pc->mouse_input().buttons, 0);
  // The release carries the click's own position, so it takes the pointer back from 200 to 100.
  EXPECT_EQ(pc->mouse_input().x, 100);
  EXPECT_TRUE(feed.exhausted());
}

// Held keys' events that fall at one time: the ends first, in the order the keys went
// down, then the presses, then the repeat of the last key down. Port 60h shows the last of
// them; a key or a modifier held twice stays down until both holds end.
TEST(KeyFeed, EventsAtOneTimeGoEndsFirstInTheOrderTheKeysWentDown) {
  constexpr std::uint64_t kMs = 1'000'000;
  struct Case {
    const char* script;
    std::uint64_t look_ns;
    platform::Byte port;
    const char* words;  // read from the buffer at look_ns
    bool a_down;
  };
  // A release shows in the port as the key's code with bit 7 set: a is 1Eh down and 9Eh up. In the
  // first row c is typed once and repeats six times before 2 s. In the last row a's first hold
  // ends without a release code, since the second still holds the key, so the port keeps 1Eh and a
  // stays down.
  const Case cases[] = {
      // c, the last down, repeats from 1.5 s; all three end at 2 s, c's break code last.
      {"a@1s/1s b@1s/1s c@1s/1s", 2000 * kMs, 0xAE, "abccccccc", false},
      // Down in the order c, a, b (not the script's): b's break code is the last.
      {"c@1s/1s b@1.5s/0.5s a@1.2s/0.8s", 2000 * kMs, 0xB0, "cab", false},
      {"a@1s/0.5s", 1500 * kMs, 0x9E, "a", false},                // its end, not its first repeat
      {"a@1s/0.5s b@1s/2s", 1500 * kMs, 0x30, "abb", false},      // a's end, then b's repeat
      {"a@1s/2s b@1.5s", 2000 * kMs, 0xB0, "ab", true},           // b's press stops a's repeat
      {"Shift@1s/1s a@2s", 2000 * kMs, 0x9E, "a", false},         // Shift's end, then the press
      {"Shift@1s/1s Shift@1.5s/1s a@2.2s", 2200 * kMs, 0x9E, "A", false},
      // The first hold of a ends at 2.2 s inside the second, which repeats from 2 s.
      {"a@1s/1.2s a@1.5s/1s", 2200 * kMs, 0x1E, "aaaaa", true},
  };
  for (const Case& c : cases) {
    TestMachine pc;
    std::string error;
    platform::KeyFeed feed(*platform::ParseKeyScript(c.script, error));
    // Steps the clock to each due time exactly, so no event is handled late. The call that yields
    // a time beyond look_ns has already carried out the events due at look_ns itself.
    for (std::uint64_t next = feed.on_time(pc.machine()); next <= c.look_ns; next = feed.on_time(pc.machine()))
      pc->advance_ns(next - pc->now_ns());
    EXPECT_EQ(pc->last_scan_code(), c.port) << c.script;
    EXPECT_EQ(pc->key_held(0x1E), c.a_down) << c.script;
    // The buffer holds typed keys alone: releases and modifiers add nothing to it, though Shift
    // turns a into A.
    std::string words;
    while (pc->keys_buffered() > 0) words += static_cast<char>(pc->next_key());
    EXPECT_EQ(words, c.words) << c.script;
  }
}

// A duration is digits, an optional point with digits after it, and a unit of s or ms. "1.s" lacks
// the fraction and "ms" the number.
TEST(KeyScript, Durations) {
  EXPECT_EQ(platform::ParseDuration("1500ms"), 1'500'000'000u);
  EXPECT_EQ(platform::ParseDuration("2s"), 2'000'000'000u);
  EXPECT_EQ(platform::ParseDuration("0.25s"), 250'000'000u);
  EXPECT_EQ(platform::ParseDuration("1.5ms"), 1'500'000u);
  EXPECT_FALSE(platform::ParseDuration("1.s"));
  EXPECT_FALSE(platform::ParseDuration("ms"));
  EXPECT_FALSE(platform::ParseDuration("-1s"));
  // Times up to 10^9 s, in either unit; beyond that, or past 64 bits, refused.
  EXPECT_EQ(platform::ParseDuration("1000000000s"), platform::kLatestScriptTimeNs);
  EXPECT_EQ(platform::ParseDuration("1000000000000ms"), platform::kLatestScriptTimeNs);
  // One nanosecond below the limit. The value has 18 digits, more than a double can hold exactly,
  // so the fraction must be read with integers or it would round up to the limit.
  EXPECT_EQ(platform::ParseDuration("999999999.999999999s"), platform::kLatestScriptTimeNs - 1);
  // The last of these is 2^64, which would wrap to 0 in a 64-bit count and look like a valid time.
  for (const char* beyond : {"1000000000.000000001s", "1000000001s", "1000000000001ms", "18446744073709551616s"})
    EXPECT_FALSE(platform::ParseDuration(beyond)) << beyond;
}

// For texts that are known to parse: the result is dereferenced whatever the check says. An ASSERT
// can't be used in a function that returns a value.
platform::KeyScript Script(const char* text) {
  std::string error;
  auto script = platform::ParseKeyScript(text, error);
  EXPECT_TRUE(script) << error;
  return *script;
}

// Reads keys the way a program waits for them: poll until one comes, then take it.
std::string ReadKeys(int count) {
  // The inner loop has an empty body, yet it ends: polls cost virtual time, which brings timed and
  // auto keys closer, and a wait that can't be served leaves by a ProgramExit.
  std::string keys;
  for (int i = 0; i < count; ++i) {
    while (!platform::KeyWaiting()) {
    }
    keys += static_cast<char>(platform::NextKey());
  }
  return keys;
}

// Keys without a time answer waits, one for each, so a and b arrive almost at once while x stays
// back until 3 s on the machine's clock.
TEST(HeadlessRun, KeysAtWaitsComeOnePerWaitAndTimedKeysAtTheirTime) {
  testing_support::TestSession pc(testing_support::Headless(Script("a b x@3s")));
  EXPECT_EQ(ReadKeys(2), "ab");
  EXPECT_EQ(pc->key_waits(), 2);
  // Two answered waits cost just the polls that made them visible, far below the second an auto
  // key would take.
  EXPECT_LT(pc->now_ns(), 10'000'000u);
  EXPECT_EQ(ReadKeys(1), "x");
  EXPECT_GE(pc->now_ns(), 3'000'000'000u);
  EXPECT_LT(pc->now_ns(), 3'001'000'000u);
}

// The delay starts anew with each wait, so three keys take three seconds; the 10 ms of slack are
// for the polls.
TEST(HeadlessRun, AutoPressesAKeyASecondIntoEachWait) {
  testing_support::TestSession pc(testing_support::Headless(Script("auto")));
  EXPECT_EQ(ReadKeys(3), "   ");
  EXPECT_GE(pc->now_ns(), 3'000'000'000u);
  EXPECT_LT(pc->now_ns(), 3'010'000'000u);
}

// The program takes a key that is not the auto key, then pauses: the first wait's auto
// key must not come after it, and the next wait gets its own, a second into it.
void ExpectNoAutoKeyAfterTheWaitEnded(platform::Machine& pc, const std::string& first) {
  // The first read must end before the auto key's delay has run out. Otherwise the auto key could
  // have answered the wait and the test would prove nothing.
  EXPECT_EQ(ReadKeys(1), first);
  const std::uint64_t read_ns = pc.now_ns();
  EXPECT_LT(read_ns, platform::kAutoKeyDelayNs);
  // Longer than the one-second delay, so an auto key still pending from the first wait would fall
  // due within this pause.
  platform::WaitMs(2000);
  EXPECT_EQ(pc.keys_buffered(), 0u) << "a stray auto key waits in the buffer";
  EXPECT_EQ(ReadKeys(1), " ");
  EXPECT_EQ(pc.key_waits(), 2);
  // The second auto key is timed from the start of the second wait, which is the first read plus
  // the 2 s pause, and not from the start of the run.
  EXPECT_GE(pc.now_ns(), read_ns + 2'000'000'000u + platform::kAutoKeyDelayNs);
  EXPECT_LT(pc.now_ns(), read_ns + 2'010'000'000u + platform::kAutoKeyDelayNs);
}

// x comes at 500 ms, half a second before the auto key of the same wait.
TEST(HeadlessRun, TimedKeyThatAnswersAWaitFirstCancelsItsAutoKey) {
  testing_support::TestSession pc(testing_support::Headless(Script("x@500ms auto")));
  ExpectNoAutoKeyAfterTheWaitEnded(pc.machine(), "x");
}

// A host that feeds a script as the window does, and presses one key of its user's at the
// first retrace into the first wait.
class UserKeyHost final : public platform::Host {
 public:
  UserKeyHost(const platform::KeyScript& script, KeyStroke user_key) : feed_(script), user_key_(user_key) {}
  void on_retrace(platform::Machine& m) override {
    // Holds the key back until the program is really waiting, and pressed_ keeps later retraces
    // from pressing it again.
    if (m.key_waits() == 0 || pressed_) return;
    pressed_ = true;
    // The key goes through the feed and not straight to the machine, so the object that keeps the
    // auto key pending also sees the user's press.
    feed_.press(m, platform::ScriptedKey{user_key_, false, std::nullopt});
  }
  std::uint64_t on_time(platform::Machine& m) override { return feed_.on_time(m); }
  void on_key_wait(platform::Machine& m) override { feed_.on_key_wait(m); }

 private:
  platform::KeyFeed feed_;
  KeyStroke user_key_;
  bool pressed_ = false;
};

TEST(KeyFeed, UsersKeyThatAnswersAWaitFirstCancelsItsAutoKey) {
  TestMachine pc;
  UserKeyHost host(Script("auto"), KeyStroke{'y', 0x15});
  pc->attach_host(&host);
  ExpectNoAutoKeyAfterTheWaitEnded(pc.machine(), "y");
}

// With neither keys nor auto left, a wait could go on forever in virtual time; the run ends with
// code 3 and a message that names the key script.
TEST(HeadlessRun, WaitThatTheScriptCannotServeEndsTheRun) {
  testing_support::TestSession pc(testing_support::Headless(Script("Enter")));
  EXPECT_EQ(ReadKeys(1), "\r");
  try {
    ReadKeys(1);
    FAIL() << "the run went on without keys";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 3);
    EXPECT_NE(exit.message.find("key script"), std::string::npos);
  }
}

// An untimed Ctrl-Break answers a wait like any other key, but the read ends in ProgramExit with
// code 255 and not with a character.
TEST(HeadlessRun, ScriptedCtrlBreakEndsTheProgram) {
  testing_support::TestSession pc(testing_support::Headless(Script("Ctrl-Break")));
  try {
    ReadKeys(1);
    FAIL();
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 255);
  }
  EXPECT_EQ(pc.console().text(), "^C\n");
}

using SnapshotTest = testing_support::CaptureDir;

TEST_F(SnapshotTest, SnapshotsAtWaitsAtTimesAndBeforeTheClose) {
  // The one requested time, 250 ms, lies inside the 300 ms pause below, so that picture is taken
  // while the program is not waiting for a key.
  testing_support::TestSession pc(testing_support::Headless(Script("a")), platform::SnapshotSettings{dir_.string(), {250'000'000}});
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  pc->video_window()[0] = 40;
  // The last visible pixel: 199 * 320 + 319 = 63999.
  pc->video_window()[63999] = 7;
  platform::WaitMs(300);
  ReadKeys(1);
  platform::CloseGraph();
  // The list is in the order the pictures were taken: the timed one, the one at the key wait, and
  // the one at the close.
  EXPECT_EQ(pc.headless().snapshots(), (std::vector<std::string>{(dir_ / "t-000250ms.png").string(),
                                                        (dir_ / "wait-01.png").string(),
                                                        (dir_ / "close.png").string()}));
  // The closing picture still has the 320x200 screen and its pixels, so it must be taken before
  // CloseGraph sets the text mode.
  testing_support::PngImage image = testing_support::ReadIndexedPng((dir_ / "close.png").string());
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.bit_depth, 8);
  EXPECT_EQ(image.colour_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.palette.size(), 256u);
  EXPECT_EQ(image.palette[15].red, 255);  // 6-bit 63 is 8-bit 255
  EXPECT_EQ(image.palette[7].green, platform::Dac6To8(42));
  EXPECT_EQ(image.pixels[0], 40);
  EXPECT_EQ(image.pixels[63999], 7);
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().extension(), ".png") << "a partial file was left behind";
}

TEST_F(SnapshotTest, UnwritableSnapshotEndsTheRunWithTheReason) {
  // The directory is not created beforehand, so the picture at the close has nowhere to go.
  testing_support::TestSession pc({}, platform::SnapshotSettings{(dir_ / "missing").string(), {}});
  try {
    platform::CloseGraph();
    FAIL();
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_NE(exit.message.find("close.png"), std::string::npos);
  }
}

// The scale is 255/63, so 21 becomes 85 and 42 becomes 170. A plain shift by two bits would stop
// at 252 and leave white short of 255.
TEST(PaletteRule, SixBitLevelsSpreadEvenlyOverEightBits) {
  EXPECT_EQ(platform::Dac6To8(0), 0);
  EXPECT_EQ(platform::Dac6To8(63), 255);
  EXPECT_EQ(platform::Dac6To8(21), 85);
  EXPECT_EQ(platform::Dac6To8(42), 170);
  // Strictly rising, so no two of the 64 levels fall together in a picture.
  for (platform::Byte v = 1; v < 64; ++v) EXPECT_GT(platform::Dac6To8(v), platform::Dac6To8(v - 1));
}

}  // namespace
