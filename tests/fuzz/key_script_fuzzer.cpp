// Key scripts: durations against a reference in wider integers, the parser against its
// own rendering of what it parsed, and the key feed on a running clock, where every timed
// key and mouse event must come at the first clock reading at or after its time and the
// next wake-up must be exactly the next one's time. The input is the script, then a NUL
// byte, then the steps of a program that waits, polls and reads keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/run/key_script.h"
#include "platform/pc/machine.h"

namespace {

using platform::Byte;
using platform::KeyScript;
using platform::KeyStroke;
using platform::Machine;
using platform::ScriptedKey;
using platform::ScriptedMouse;
__extension__ using Wide = unsigned __int128;

constexpr std::size_t kMaxScript = 1024;
constexpr std::size_t kMaxSteps = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A duration as the help describes it: digits, an optional fraction, "ms" or "s", at most
// the latest time a script may name; a fraction finer than a nanosecond is cut off.
std::optional<std::uint64_t> ReferenceDuration(std::string_view text) {
  Wide scale = 0;
  if (text.size() >= 2 && text.substr(text.size() - 2) == "ms") {
    scale = 1'000'000;
    text.remove_suffix(2);
  } else if (!text.empty() && text.back() == 's') {
    scale = 1'000'000'000;
    text.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsDigit)) return std::nullopt;
  if (dot != std::string_view::npos && (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), IsDigit)))
    return std::nullopt;
  Wide units = 0;
  for (char c : whole) {
    units = units * 10 + static_cast<unsigned>(c - '0');
    if (units * scale > platform::kLatestScriptTimeNs) return std::nullopt;
  }
  // Digits past the 18th cannot reach a nanosecond of a second: floor(0.F * scale).
  Wide numerator = 0;
  Wide denominator = 1;
  for (std::size_t i = 0; i < fraction.size() && i < 18; ++i) {
    numerator = numerator * 10 + static_cast<unsigned>(fraction[i] - '0');
    denominator *= 10;
  }
  const Wide ns = units * scale + numerator * scale / denominator;
  if (ns > platform::kLatestScriptTimeNs) return std::nullopt;
  return static_cast<std::uint64_t>(ns);
}

// Every name that a script may give a key, to render parsed keys back.
std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (const char* name : {"Enter", "Esc", "Space", "Tab", "Backspace", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
                           "F8", "F9", "F10", "F11", "F12", "Up", "Down", "Left", "Right", "Home", "End", "PgUp",
                           "PgDn", "Ins", "Del"})
    names.emplace_back(name);
  return names;
}

std::string NameOf(const ScriptedKey& key) {
  static const std::vector<std::string> names = KeyNames();
  if (key.ctrl_break) return "Ctrl-Break";
  for (const std::string& name : names)
    if (platform::KeyByName(name) == key.key) return name;
  FUZZ_CHECK(false);  // every parsed key has a name
  return {};
}

std::string TimeOf(std::uint64_t ns) {
  const std::string fraction = std::to_string(1'000'000'000 + ns % 1'000'000'000).substr(1);
  return std::to_string(ns / 1'000'000'000) + "." + fraction + "s";
}

// The script item by item, each press on its own, each time in nanoseconds; the mouse's
// events after the keys, a press and its release kClickHoldNs later at the same place as
// a click, since that is what a click parses to (its release may lie past the latest time
// a script may name).
std::string Render(const KeyScript& script) {
  std::string text = script.auto_keys ? "auto" : "";
  auto item = [&text](const std::string& next) { text += (text.empty() ? "" : ",") + next; };
  for (const ScriptedKey& key : script.keys) item(NameOf(key) + (key.at_ns ? "@" + TimeOf(*key.at_ns) : ""));
  const std::vector<ScriptedMouse>& mouse = script.mouse;
  for (std::size_t i = 0; i < mouse.size(); ++i) {
    const ScriptedMouse& event = mouse[i];
    const bool click = event.left == ScriptedMouse::Button::Down && i + 1 < mouse.size() &&
                       mouse[i + 1] == ScriptedMouse{event.at_ns + platform::kClickHoldNs, event.x, event.y,
                                                     ScriptedMouse::Button::Up};
    const char* word = click                                          ? "click"
                       : event.left == ScriptedMouse::Button::Down ? "press"
                       : event.left == ScriptedMouse::Button::Up   ? "release"
                                                                   : "move";
    item(std::string(word) + "@" + TimeOf(event.at_ns) + ":" + std::to_string(event.x) + "," + std::to_string(event.y));
    if (click) ++i;
  }
  return text;
}

// What a program reads of a press: the character, or 0 and then the scan code of a key
// without one; or a break.
struct Seen {
  KeyStroke key;
  bool ctrl_break = false;
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen SeenOf(const ScriptedKey& key) {
  return Seen{KeyStroke{key.key.character, key.key.character == 0 ? key.key.scan : Byte{0}}, key.ctrl_break};
}

// Runs the feed as a host does and keeps the reference beside it: the timed keys in
// time order (equal times in script order), the keys at waits in script order, the
// mouse's events in time order (equal times in script order) and where they leave the
// pointer and the left button.
class FeedHost final : public platform::Host {
 public:
  explicit FeedHost(const KeyScript& script)
      : feed_(script), auto_keys_(script.auto_keys), mouse_events_(script.mouse) {
    for (const ScriptedKey& key : script.keys) {
      if (key.at_ns)
        timed_.push_back(key);
      else
        at_wait_.push_back(key);
      breaks_ = breaks_ || key.ctrl_break;
    }
    std::stable_sort(timed_.begin(), timed_.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return *a.at_ns < *b.at_ns; });
    std::stable_sort(mouse_events_.begin(), mouse_events_.end(),
                     [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.at_ns < b.at_ns; });
  }

  // The machine's time before the operation now running: a key due by then was late.
  Wide time_before = 0;
  std::uint64_t wake = platform::kNever;  // the time this host last asked for
  bool started = false;
  std::vector<Seen> pressed;  // what the reference expects, in order
  bool exact = true;          // no key can have been dropped from a full buffer

  std::uint64_t on_time(Machine& machine) override {
    const std::uint64_t now = machine.now_ns();
    std::size_t due = 0;
    bool breaks = false;
    while (next_timed_ < timed_.size() && *timed_[next_timed_].at_ns <= now) {
      const ScriptedKey& key = timed_[next_timed_++];
      FUZZ_CHECK(!started || *key.at_ns > time_before);  // not pressed late
      pressed.push_back(SeenOf(key));
      breaks = breaks || key.ctrl_break;
      ++due;
    }
    while (next_mouse_ < mouse_events_.size() && mouse_events_[next_mouse_].at_ns <= now) {
      const ScriptedMouse& event = mouse_events_[next_mouse_++];
      FUZZ_CHECK(!started || event.at_ns > time_before);  // not late either
      mouse_.x = event.x;
      mouse_.y = event.y;
      mouse_.picture_width = platform::kScreenWidth;
      mouse_.picture_height = platform::kScreenHeight;
      if (event.left != ScriptedMouse::Button::Keep)
        mouse_.buttons = event.left == ScriptedMouse::Button::Down ? platform::Word{1} : platform::Word{0};
    }
    const std::size_t before = machine.keys_buffered();
    const std::uint64_t next = feed_.on_time(machine);
    FUZZ_CHECK(machine.mouse_input() == mouse_);
    std::uint64_t reference_next = next_timed_ < timed_.size() ? *timed_[next_timed_].at_ns : platform::kNever;
    if (next_mouse_ < mouse_events_.size()) reference_next = std::min(reference_next, mouse_events_[next_mouse_].at_ns);
    FUZZ_CHECK(next > now);  // else the machine would ask again at once, forever
    wake = next;
    if (auto_keys_) {
      FUZZ_CHECK(next <= reference_next);
    } else {
      FUZZ_CHECK(next == reference_next);
      if (before + due > Machine::kKeyBufferCapacity) exact = false;
      if (!breaks && exact) FUZZ_CHECK(machine.keys_buffered() == before + due);
    }
    return next;
  }

  void on_key_wait(Machine& machine) override {
    const bool has_key = !at_wait_.empty();
    if (has_key) {
      if (machine.keys_buffered() == Machine::kKeyBufferCapacity) exact = false;
      pressed.push_back(SeenOf(at_wait_.front()));
      at_wait_.pop_front();
    }
    FUZZ_CHECK(feed_.on_key_wait(machine) == (has_key || auto_keys_));
  }

  // The keys read back can be compared press for press.
  bool comparable() const { return exact && !auto_keys_ && !breaks_; }

 private:
  platform::KeyFeed feed_;
  bool auto_keys_;
  bool breaks_ = false;
  std::vector<ScriptedKey> timed_;
  std::size_t next_timed_ = 0;
  std::deque<ScriptedKey> at_wait_;
  std::vector<ScriptedMouse> mouse_events_;
  std::size_t next_mouse_ = 0;
  Machine::MouseInput mouse_;  // where the events so far leave the mouse
};

void CheckDuration(std::string_view text) {
  FUZZ_CHECK(platform::ParseDuration(text) == ReferenceDuration(text));
}

void RunFeed(const KeyScript& script, const std::uint8_t* steps, std::size_t step_count) {
  platform::MachineConfig config;
  config.pace = platform::kSpeedMax;
  // The first step's top bit has every poll of a wait simulated instead of the wait jumped.
  config.jump_key_waits = step_count == 0 || (steps[0] & 0x80u) == 0;
  Machine machine(config);
  FeedHost host(script);
  machine.attach_host(&host);
  host.started = true;

  Wide clock = 0;  // the reference clock: every charge the machine makes, summed wide
  std::vector<Seen> read;
  const std::uint64_t poll = machine.config().pace.key_poll_ns;
  auto read_keys = [&] {
    while (machine.keys_buffered() > 0) {
      host.time_before = machine.now_ns();
      const platform::Byte character = machine.next_key();  // one poll: a key is waiting
      clock += poll;
      KeyStroke key{character, 0};
      if (character == 0) key.scan = machine.next_key();  // the scan code, without a poll
      read.push_back(Seen{key, false});
    }
  };
  auto advance = [&](auto&& operation, Wide cost) {
    host.time_before = machine.now_ns();
    operation();
    clock += cost;
    FUZZ_CHECK(clock == machine.now_ns());
  };

  for (std::size_t i = 0; i < std::min(step_count, kMaxSteps); ++i) {
    const std::uint8_t step = steps[i];
    try {
      switch (step % 4) {
        case 0:  // a pause of up to 65.535 s
          if (i + 2 < step_count) {
            const auto ms = static_cast<platform::Word>(steps[i + 1] << 8 | steps[i + 2]);
            advance([&] { machine.wait_ms(ms); }, Wide{ms} * 1'000'000);
            i += 2;
          }
          break;
        case 1:  // polls until the machine counts a key wait or a key comes
          for (int n = 0; n < 40; ++n) {
            // In a wait, the polls up to the next event (a retrace, the host's time) are
            // charged at once, ending at the first one on the poll grid that reaches it.
            const Wide now = machine.now_ns();
            const Wide event = std::min<Wide>(platform::RetraceTimeNs(machine.retraces() + 1), host.wake);
            const bool jumps = config.jump_key_waits && machine.in_key_wait() && machine.keys_buffered() == 0;
            const Wide polls = jumps && event > now ? (event - now - 1) / poll + 1 : 1;
            const std::uint64_t polls_before = machine.key_polls();
            bool waiting = false;
            advance([&] { waiting = machine.key_waiting(); }, polls * poll);
            FUZZ_CHECK(machine.key_polls() - polls_before == polls);
            if (waiting) break;
          }
          break;
        case 2:
          read_keys();
          FUZZ_CHECK(clock == machine.now_ns());
          break;
        default:  // drawing: a charge of up to 255 ms at once
          advance([&] { machine.advance_ns(std::uint64_t{step} * 1'000'000u); }, Wide{step} * 1'000'000);
          break;
      }
    } catch (const platform::ProgramExit& exit) {
      FUZZ_CHECK(exit.code == 255);  // Ctrl-Break, read by next_key
      FUZZ_CHECK(machine.keys_buffered() == 0);
      clock = machine.now_ns();
    }
    FUZZ_CHECK(machine.keys_buffered() <= Machine::kKeyBufferCapacity);
  }
  try {
    read_keys();
  } catch (const platform::ProgramExit& exit) {
    FUZZ_CHECK(exit.code == 255);
  }
  if (host.comparable()) FUZZ_CHECK(read == host.pressed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* text_end = std::find(data, data + size, std::uint8_t{0});
  const std::string_view text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(text_end - data));
  if (text.size() > kMaxScript) return 0;

  CheckDuration(text);
  if (auto at = text.find('@'); at != std::string_view::npos) CheckDuration(text.substr(at + 1));

  std::string error;
  const auto script = platform::ParseKeyScript(text, error);
  if (!script) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  // What was parsed, written out press by press, parses to the same script.
  if (script->keys.size() <= 4096) {
    std::string again_error;
    FUZZ_CHECK(platform::ParseKeyScript(Render(*script), again_error) == script);
  }
  FUZZ_CHECK(script->keys.size() <= platform::kMaxScriptedKeys);
  for (const ScriptedKey& key : script->keys)
    if (key.at_ns) FUZZ_CHECK(*key.at_ns <= platform::kLatestScriptTimeNs);

  const std::uint8_t* steps = text_end == data + size ? text_end : text_end + 1;
  RunFeed(*script, steps, static_cast<std::size_t>(data + size - steps));
  return 0;
}
