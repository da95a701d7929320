// Key scripts: durations against a reference in wider integers, the parser against its
// own rendering of what it parsed, and the key feed on a running clock, where every timed
// key and mouse event must come at the first clock reading at or after its time and the
// next wake-up must be exactly the next one's time. Relative times, held keys, modifiers
// and the key gap are followed by a model of their own (ScriptModel). The input is the script, then a NUL
// byte, then the steps of a program that waits, polls and reads keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/run/key_script.h"
#include "platform/run/key_table.h"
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
                           "PgDn", "Ins", "Del", "Shift", "RShift", "Ctrl", "Alt"})
    names.emplace_back(name);
  return names;
}

std::string NameOf(const ScriptedKey& key) {
  static const std::vector<std::string> names = KeyNames();
  if (key.ctrl_break) return "Ctrl-Break";
  for (const std::string& name : names)
    if (platform::KeyByName(name).value_or(KeyStroke{}) == key.key && platform::KeyUsageOfName(name) == key.usage)
      return name;
  FUZZ_CHECK(false);  // every parsed key has a name
  return {};
}

std::string Seconds(std::uint64_t ns) {
  const std::string fraction = std::to_string(1'000'000'000 + ns % 1'000'000'000).substr(1);
  return std::to_string(ns / 1'000'000'000) + "." + fraction + "s";
}

// The script item by item, each press on its own, each time in nanoseconds. A mouse
// event goes just before the key that follows it (its `after_mouse`), the others after
// the keys, so that every key follows the same event as before. A press and its release
// kClickHoldNs later at the same place are written as a click, since that is what a click
// parses to (its release may lie past the latest time a script may name), unless a key
// follows the release.
std::string Render(const KeyScript& script) {
  std::string text = script.auto_keys ? "auto" : "";
  auto item = [&text](const std::string& next) { text += (text.empty() ? "" : ",") + next; };
  const std::vector<ScriptedMouse>& mouse = script.mouse;
  std::vector<bool> followed(mouse.size() + 1, false);  // a key follows the event
  for (const ScriptedKey& key : script.keys)
    if (key.after_mouse && *key.after_mouse < mouse.size()) followed[*key.after_mouse] = true;
  std::size_t next_mouse = 0;
  auto mouse_up_to = [&](std::size_t last) {  // the mouse's items up to the one at `last`
    while (next_mouse <= last && next_mouse < mouse.size()) {
      const ScriptedMouse& event = mouse[next_mouse];
      const bool click = event.left == ScriptedMouse::Button::Down && next_mouse + 1 < mouse.size() &&
                         !followed[next_mouse + 1] &&
                         mouse[next_mouse + 1] == ScriptedMouse{event.at_ns + platform::kClickHoldNs, event.x,
                                                                event.y, ScriptedMouse::Button::Up};
      const char* word = click                                          ? "click"
                         : event.left == ScriptedMouse::Button::Down ? "press"
                         : event.left == ScriptedMouse::Button::Up   ? "release"
                                                                     : "move";
      item(std::string(word) + "@" + Seconds(event.at_ns) + ":" + std::to_string(event.x) + "," +
           std::to_string(event.y));
      next_mouse += click ? 2 : 1;
    }
  };
  for (const ScriptedKey& key : script.keys) {
    if (key.after_mouse) mouse_up_to(*key.after_mouse);
    std::string word = NameOf(key);
    if (key.at_ns) word += "@" + Seconds(*key.at_ns);
    if (key.after_ns) word += "+" + Seconds(*key.after_ns);
    if (key.hold_ns > 0) word += "/" + Seconds(key.hold_ns);
    item(word);
  }
  mouse_up_to(mouse.size());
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

// --- The model of the forms beyond a plain time: a key after the previous event, an
// untimed key after the key gap, held keys with their repeats and ends, the words of keys
// pressed while modifiers are held, and the auto key, which stops a repeat as any key does.
// It keeps the keys in the script's order and judges the gap by the times at which the
// program began its reads of the keyboard, as the driver reports them, rather than by the
// machine's count of reads. Its held keys are kept in order of their end and of going down,
// and counted by key, so that thousands held at once cost it a look-up an event.
class ScriptModel {
 public:
  ScriptModel(const KeyScript& script, std::uint64_t key_gap_ns)
      : keys_(script.keys),
        pressed_ns_(script.keys.size()),
        known_ns_(script.keys.size()),
        key_gap_ns_(key_gap_ns),
        hold_of_(script.keys.size()),
        auto_keys_(script.auto_keys) {
    for (const platform::ScriptedMouse& event : script.mouse) mouse_ns_.push_back(event.at_ns);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i].at_ns || keys_[i].after_ns)
        resolve(i);
      else
        at_wait_.push_back(i);
    }
  }

  // The program began a read of the keyboard at `at_ns`; or, unread, it did not get to read
  // it after all (NextKey found Ctrl-Break first), with no time passed.
  void read_at(std::uint64_t at_ns) {
    if (counted_later_ns_) last_read_ns_ = std::exchange(counted_later_ns_, std::nullopt);
    read_before_ns_ = last_read_ns_;
    last_read_ns_ = at_ns;
  }
  void unread() { last_read_ns_ = read_before_ns_; }
  // The poll under way has found a key wait: the machine counts it after the wait's hooks,
  // so it is a read for the looks after them only.
  void read_counted_later() {
    if (!last_read_ns_) return;
    counted_later_ns_ = last_read_ns_;
    last_read_ns_ = read_before_ns_;
  }

  // What the feed must do by `now`, with `buffered` words in the buffer and `key_waits` waits
  // begun: the presses go into `pressed`, their words into the model's count of the buffer.
  // Returns the next time.
  std::uint64_t on_time(std::uint64_t now, Wide time_before, bool started, std::size_t buffered, int key_waits,
                        std::vector<Seen>& pressed, bool& exact) {
    buffered_ = buffered;
    now_ = now;
    if (counted_later_ns_ && now > *counted_later_ns_) last_read_ns_ = std::exchange(counted_later_ns_, std::nullopt);
    for (bool acted = true; acted;) {
      acted = false;
      for (;;) {
        const std::uint64_t release_ns = held_.empty() ? platform::kNever : held_.begin()->first.first;
        const std::uint64_t press_ns = due_.empty() ? platform::kNever : due_.begin()->first;
        const std::uint64_t earliest = std::min({release_ns, press_ns, next_repeat_ns_});
        if (earliest > now) break;
        // At one time an end comes first, then a press, then a repeat.
        if (release_ns == earliest) {
          release();
        } else if (press_ns == earliest) {
          const std::size_t index = due_.begin()->second;
          due_.erase(due_.begin());
          // Not pressed late, unless its time became known only now (after a key pressed at
          // a wait that has just begun).
          FUZZ_CHECK(!started || press_ns > time_before || known_ns_[index] >= time_before);
          press(index, press_ns, pressed, exact);
        } else {
          FUZZ_CHECK(!started || earliest > time_before || repeat_known_ns_ >= time_before);
          repeat(now, pressed, exact);
        }
        acted = true;
      }
      look_at_reads(now);
      if (gap_passed(now)) {
        // Not late: after the gap, only the wait for a read in the slice it ended in (up to
        // that slice's end) delays the key.
        FUZZ_CHECK(!started || gap_slice_end() > time_before);
        const std::size_t index = at_wait_.front();
        at_wait_.pop_front();
        watch_.reset();
        press(index, now, pressed, exact);
        acted = true;
      }
    }
    if (auto_key_ && auto_key_->at_ns <= now) {
      // Only into the wait it was booked for, with nothing pressed since.
      const bool same_wait = key_waits == auto_key_->key_wait && buffered_ == 0;
      auto_key_.reset();
      if (same_wait) {
        typed_elsewhere();
        word(ScriptedKey{platform::kSpaceKey, false, std::nullopt}, true, pressed, exact);
      }
    }
    std::uint64_t next = std::min(due_.empty() ? platform::kNever : due_.begin()->first, next_repeat_ns_);
    if (!held_.empty()) next = std::min(next, held_.begin()->first.first);
    if (watch_) {
      const std::uint64_t due_ns = watch_->steady_since_ns + key_gap_ns_;
      next = std::min({next, watch_->slice_end_ns, due_ns > now ? due_ns : platform::kNever});
    }
    if (auto_key_) next = std::min(next, auto_key_->at_ns);
    return next;
  }

  // The program began its wait number `key_waits`: the next untimed key goes now, or the
  // auto key is booked for a second later.
  bool on_key_wait(std::uint64_t now, int key_waits, std::size_t buffered, std::vector<Seen>& pressed, bool& exact) {
    auto_key_.reset();
    if (at_wait_.empty()) {
      if (auto_keys_) auto_key_ = AutoKey{now + platform::kAutoKeyDelayNs, key_waits};
      return auto_keys_;
    }
    buffered_ = buffered;
    now_ = now;
    const std::size_t index = at_wait_.front();
    at_wait_.pop_front();
    watch_.reset();
    press(index, now, pressed, exact);
    return true;
  }

  // A key from outside the script (the auto key) was typed: it stops the repeat.
  void typed_elsewhere() {
    repeating_.reset();
    next_repeat_ns_ = platform::kNever;
  }

  std::size_t buffered() const { return buffered_; }
  bool broke() const { return broke_; }

 private:
  // A held key's place among them: its end, then how many holds began before it.
  using Hold = std::pair<std::uint64_t, std::size_t>;
  struct AutoKey {
    std::uint64_t at_ns;
    int key_wait;
  };
  struct Watch {
    std::size_t index;
    std::uint64_t steady_since_ns;
    std::uint64_t slice_end_ns;
    std::uint64_t looked_ns;  // when the reads were last looked at
  };

  static std::uint64_t Later(std::uint64_t at_ns, std::uint64_t after_ns) {
    const Wide sum = Wide{at_ns} + after_ns;
    return sum > platform::kLatestScriptTimeNs ? std::max(at_ns, platform::kLatestScriptTimeNs)
                                               : static_cast<std::uint64_t>(sum);
  }

  // The previous event's time, once it has happened.
  std::optional<std::uint64_t> previous_ns(std::size_t i) const {
    if (keys_[i].after_mouse) return *keys_[i].after_mouse < mouse_ns_.size() ? mouse_ns_[*keys_[i].after_mouse] : 0;
    if (i == 0) return 0;
    return pressed_ns_[i - 1];
  }

  void resolve(std::size_t i) {
    known_ns_[i] = now_;
    if (keys_[i].at_ns) {
      due_.insert({*keys_[i].at_ns, i});
    } else if (const auto since = previous_ns(i)) {
      due_.insert({Later(*since, *keys_[i].after_ns), i});
    }
  }

  platform::ShiftState modifiers() const {
    platform::ShiftState state;
    for (const auto& [usage, holds] : held_usages_) platform::HoldModifier(usage, state);
    return state;
  }

  void word(const ScriptedKey& key, bool first, std::vector<Seen>& pressed, bool& exact) {
    std::optional<Seen> seen;
    const platform::ShiftState state = modifiers();
    if (key.ctrl_break) {
      if (first) seen = Seen{{}, true};
    } else if (key.usage == 0 || platform::BiosShiftFlags(state) == 0) {
      if (key.key != KeyStroke{}) seen = SeenOf(key);
    } else {
      const platform::MappedKey mapped = platform::MapHostKey(key.usage, platform::ModifiersOf(state));
      if (mapped.action == platform::KeyAction::Key) seen = SeenOf(ScriptedKey{mapped.key, false, std::nullopt});
      if (mapped.action == platform::KeyAction::CtrlBreak && first) seen = Seen{{}, true};
    }
    if (!seen) return;
    broke_ = broke_ || seen->ctrl_break;  // Ctrl-Break, or Ctrl+C with Ctrl held
    if (buffered_ == Machine::kKeyBufferCapacity) {
      exact = false;  // dropped
      return;
    }
    ++buffered_;
    pressed.push_back(*seen);
  }

  void press(std::size_t i, std::uint64_t at_ns, std::vector<Seen>& pressed, bool& exact) {
    const ScriptedKey& key = keys_[i];
    pressed_ns_[i] = at_ns;
    auto_key_.reset();
    if (i + 1 < keys_.size() && !keys_[i + 1].after_mouse && !keys_[i + 1].at_ns && keys_[i + 1].after_ns)
      resolve(i + 1);
    if (key.hold_ns == 0 || key.usage == 0) {
      typed_elsewhere();
      word(key, true, pressed, exact);
      return;
    }
    hold_of_[i] = Hold{at_ns + key.hold_ns, holds_begun_++};
    held_.emplace(hold_of_[i], i);
    ++held_usages_[key.usage];
    word(key, true, pressed, exact);
    repeating_ = i;
    next_repeat_ns_ = at_ns + platform::kTypematicDelayNs;
    repeat_known_ns_ = now_;
  }

  void repeat(std::uint64_t now, std::vector<Seen>& pressed, bool& exact) {
    const auto held = held_.find(hold_of_[*repeating_]);
    FUZZ_CHECK(held != held_.end());
    const std::uint64_t repeat_ns = next_repeat_ns_;
    next_repeat_ns_ += platform::kTypematicPeriodNs;
    repeat_known_ns_ = now_;
    if (buffered_ < Machine::kKeyBufferCapacity) {
      word(keys_[held->second], false, pressed, exact);
      return;
    }
    exact = false;  // the repeats fall away while the buffer is full, up to now
    if (now > repeat_ns) {
      const std::uint64_t last = std::min(now, held->first.first - 1);
      if (last >= next_repeat_ns_)
        next_repeat_ns_ += ((last - next_repeat_ns_) / platform::kTypematicPeriodNs + 1) * platform::kTypematicPeriodNs;
    }
  }

  // The key that ends first, of equal ends the first to go down.
  void release() {
    const std::size_t index = held_.begin()->second;
    held_.erase(held_.begin());
    if (repeating_ == index) typed_elsewhere();
    if (--held_usages_[keys_[index].usage] == 0) held_usages_.erase(keys_[index].usage);
  }

  // The end of the slice in which the gap ends (the gap's end itself when it falls on one).
  std::uint64_t gap_slice_end() const {
    const std::uint64_t due_ns = watch_->steady_since_ns + key_gap_ns_;
    const std::uint64_t start_ns = watch_->slice_end_ns - platform::kKeyReadSliceNs;
    if (due_ns > start_ns) return watch_->slice_end_ns;
    return start_ns - (start_ns - due_ns) / platform::kKeyReadSliceNs * platform::kKeyReadSliceNs;
  }
  // The gap ends inside the slice under way, which then needs a read of its own.
  bool ends_in_slice() const {
    return watch_->steady_since_ns + key_gap_ns_ > watch_->slice_end_ns - platform::kKeyReadSliceNs;
  }
  bool gap_passed(std::uint64_t now) const {
    if (!watch_ || watch_->steady_since_ns + key_gap_ns_ > now) return false;
    return !ends_in_slice() || (last_read_ns_ && *last_read_ns_ >= watch_->looked_ns);
  }

  // The 50 ms slices of the front untimed key's gap, counted from its previous event: a
  // slice in which no read began since the last look starts the gap anew at its end.
  void look_at_reads(std::uint64_t now) {
    if (at_wait_.empty()) {
      watch_.reset();
      return;
    }
    const std::size_t index = at_wait_.front();
    if (!watch_ || watch_->index != index) {
      watch_.reset();
      const auto since = previous_ns(index);
      if (!since || *since > now) return;
      watch_ = Watch{index, *since, *since + platform::kKeyReadSliceNs, now};
    }
    if (watch_->slice_end_ns > now) return;
    const bool read = last_read_ns_ && *last_read_ns_ >= watch_->looked_ns;
    const std::uint64_t later = (now - watch_->slice_end_ns) / platform::kKeyReadSliceNs;
    if (!read || later > 0) watch_->steady_since_ns = watch_->slice_end_ns + later * platform::kKeyReadSliceNs;
    watch_->slice_end_ns += (later + 1) * platform::kKeyReadSliceNs;
    watch_->looked_ns = now;
  }

  std::vector<ScriptedKey> keys_;
  std::vector<std::optional<std::uint64_t>> pressed_ns_;
  std::vector<std::uint64_t> known_ns_;  // when each key's time became known
  std::vector<std::uint64_t> mouse_ns_;
  std::uint64_t key_gap_ns_;
  std::uint64_t now_ = 0;
  std::set<std::pair<std::uint64_t, std::size_t>> due_;  // keys with a time: the time, the place
  std::deque<std::size_t> at_wait_;
  std::optional<Watch> watch_;
  std::optional<std::uint64_t> last_read_ns_;
  std::optional<std::uint64_t> read_before_ns_;
  std::optional<std::uint64_t> counted_later_ns_;
  std::map<Hold, std::size_t> held_;  // the keys held, in the order they end
  std::vector<Hold> hold_of_;  // each key's place in held_ once pressed
  std::size_t holds_begun_ = 0;
  std::map<int, std::size_t> held_usages_;  // the keys held, by usage: at most one entry a key name
  std::optional<std::size_t> repeating_;
  std::uint64_t next_repeat_ns_ = platform::kNever;
  std::uint64_t repeat_known_ns_ = 0;  // when next_repeat_ns_ was set
  std::size_t buffered_ = 0;
  bool broke_ = false;
  bool auto_keys_;
  std::optional<AutoKey> auto_key_;
};

// Runs the feed as a host does and keeps the reference beside it: the keys with a time in
// time order (equal times in script order), the keys at waits in script order, as the model
// has them; the mouse's events in time order (equal times in script order) and where they
// leave the pointer and the left button.
class FeedHost final : public platform::Host {
 public:
  FeedHost(const KeyScript& script, std::uint64_t key_gap_ns)
      : feed_(script, key_gap_ns), model_(script, key_gap_ns), mouse_events_(script.mouse) {
    for (const ScriptedKey& key : script.keys) breaks_ = breaks_ || key.ctrl_break;
    std::stable_sort(mouse_events_.begin(), mouse_events_.end(),
                     [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.at_ns < b.at_ns; });
  }

  // The machine's time before the operation now running: a key due by then was late.
  Wide time_before = 0;
  std::uint64_t wake = platform::kNever;  // the time this host last asked for
  bool started = false;
  std::vector<Seen> pressed;  // what the reference expects, in order
  bool exact = true;          // no key can have been dropped from a full buffer

  // The program begins a read of the keyboard now.
  void read_at(std::uint64_t now) { model_.read_at(now); }
  void unread() { model_.unread(); }

  std::uint64_t on_time(Machine& machine) override {
    const std::uint64_t now = machine.now_ns();
    std::uint64_t reference_next =
        model_.on_time(now, time_before, started, machine.keys_buffered(), machine.key_waits(), pressed, exact);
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
    if (next_mouse_ < mouse_events_.size()) reference_next = std::min(reference_next, mouse_events_[next_mouse_].at_ns);
    const std::uint64_t next = feed_.on_time(machine);
    FUZZ_CHECK(machine.mouse_input() == mouse_);
    FUZZ_CHECK(next > now);  // else the machine would ask again at once, forever
    wake = next;
    FUZZ_CHECK(next == reference_next);
    if (exact) FUZZ_CHECK(machine.keys_buffered() == model_.buffered());
    return next;
  }

  void on_key_wait(Machine& machine) override {
    model_.read_counted_later();
    const bool answered = model_.on_key_wait(machine.now_ns(), machine.key_waits(), machine.keys_buffered(), pressed, exact);
    FUZZ_CHECK(feed_.on_key_wait(machine) == answered);
  }

  // The keys read back can be compared press for press.
  bool comparable() const { return exact && !breaks_ && !model_.broke(); }

 private:
  platform::KeyFeed feed_;
  ScriptModel model_;
  bool breaks_ = false;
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
  // The first step's top bit has every poll of a wait simulated instead of the wait jumped;
  // its next bit sets a key gap of 10 to 640 ms instead of the default.
  config.jump_key_waits = step_count == 0 || (steps[0] & 0x80u) == 0;
  const std::uint64_t key_gap_ns =
      step_count > 0 && (steps[0] & 0x40u) != 0 ? (steps[0] % 64u + 1u) * 10'000'000u : platform::kDefaultKeyGapNs;
  Machine machine(config);
  FeedHost host(script, key_gap_ns);
  machine.attach_host(&host);
  host.started = true;

  Wide clock = 0;  // the reference clock: every charge the machine makes, summed wide
  std::vector<Seen> read;
  const std::uint64_t poll = machine.config().pace.key_poll_ns;
  // NextKey, a read of the keyboard, unless it finds Ctrl-Break before it reads.
  auto next_key = [&] {
    const std::uint64_t start = machine.now_ns();
    host.read_at(start);
    try {
      return machine.next_key();
    } catch (const platform::ProgramExit&) {
      if (machine.now_ns() == start) host.unread();
      throw;
    }
  };
  auto read_keys = [&] {
    while (machine.keys_buffered() > 0) {
      host.time_before = machine.now_ns();
      const platform::Byte character = next_key();  // one poll: a key is waiting
      clock += poll;
      KeyStroke key{character, 0};
      if (character == 0) key.scan = next_key();  // the scan code, without a poll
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
            host.read_at(machine.now_ns());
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
