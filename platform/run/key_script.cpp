#include "platform/run/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "platform/run/key_table.h"

namespace platform {

namespace {

std::string Lower(std::string_view text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::vector<std::string_view> SplitItems(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    std::size_t begin = i;
    while (i < text.size() && !separator(text[i])) ++i;
    if (i > begin) items.push_back(text.substr(begin, i - begin));
  }
  return items;
}

}  // namespace

std::optional<std::uint64_t> ParseDuration(std::string_view text) {
  std::uint64_t scale = 0;
  if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
    scale = 1'000'000;
    text.remove_suffix(2);
  } else if (text.size() > 1 && text.back() == 's') {
    scale = 1'000'000'000;
    text.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  std::uint64_t whole = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (ec != std::errc{} || whole > kLatestScriptTimeNs / scale) return std::nullopt;
  std::uint64_t ns = whole * scale;
  if (end != text.data() + text.size()) {
    if (*end != '.') return std::nullopt;
    ++end;
    std::uint64_t unit = scale;
    if (end == text.data() + text.size()) return std::nullopt;
    for (; end != text.data() + text.size(); ++end) {
      if (!std::isdigit(static_cast<unsigned char>(*end))) return std::nullopt;
      unit /= 10;
      ns += static_cast<std::uint64_t>(*end - '0') * unit;
    }
  }
  if (ns > kLatestScriptTimeNs) return std::nullopt;
  return ns;
}

// "move@1s:10,20" and the like; the items are split at the comma, so the Y comes apart.
std::optional<bool> ParseMouseItem(std::string_view item, std::string_view next, KeyScript& script,
                                   std::string& error) {
  const std::size_t at = item.find('@');
  if (at == std::string_view::npos) return false;
  const std::string word = Lower(item.substr(0, at));
  ScriptedMouse::Button button = ScriptedMouse::Button::Keep;
  bool click = false;
  if (word == "press") {
    button = ScriptedMouse::Button::Down;
  } else if (word == "release") {
    button = ScriptedMouse::Button::Up;
  } else if (word == "click") {
    click = true;
  } else if (word != "move") {
    return false;
  }
  const std::string whole = std::string(item) + "," + std::string(next);
  auto bad = [&]() -> std::optional<bool> {
    error = "bad mouse event '" + whole + "' (use for example " + word + "@2s:100,50)";
    return std::nullopt;
  };
  const std::string_view rest = item.substr(at + 1);
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return bad();
  const auto time = ParseDuration(rest.substr(0, colon));
  const std::string_view x_text = rest.substr(colon + 1);
  int x = 0, y = 0;
  auto [x_end, x_ec] = std::from_chars(x_text.data(), x_text.data() + x_text.size(), x);
  auto [y_end, y_ec] = std::from_chars(next.data(), next.data() + next.size(), y);
  if (!time || x_ec != std::errc{} || x_end != x_text.data() + x_text.size() || y_ec != std::errc{} ||
      y_end != next.data() + next.size() || next.empty() || x < 0 || x >= 320 || y < 0 || y >= 200)
    return bad();
  if (click) {
    script.mouse.push_back(ScriptedMouse{*time, x, y, ScriptedMouse::Button::Down});
    script.mouse.push_back(ScriptedMouse{*time + kClickHoldNs, x, y, ScriptedMouse::Button::Up});
  } else {
    script.mouse.push_back(ScriptedMouse{*time, x, y, button});
  }
  return true;
}

namespace {

// "1500ms" after the '@' or '+' of `item`; sets `error` when it is no time.
std::optional<std::uint64_t> ItemTime(std::string_view item, std::string_view time, std::string& error) {
  const auto ns = ParseDuration(time);
  if (!ns)
    error = "bad time in key '" + std::string(item) + "' (use for example 1500ms or 2s, at most 1000000000s)";
  return ns;
}

// `at_ns` plus `after_ns`, no later than the latest time a script may name (unless `at_ns`
// is later already). Neither is beyond 2 * 10^18, so the sum cannot overflow.
std::uint64_t Later(std::uint64_t at_ns, std::uint64_t after_ns) {
  const std::uint64_t sum = at_ns + after_ns;
  return sum > kLatestScriptTimeNs ? std::max(at_ns, kLatestScriptTimeNs) : sum;
}

}  // namespace

std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error) {
  KeyScript script;
  // The item before the next key, when it was a mouse event: that event's first index.
  std::optional<std::size_t> after_mouse;
  const std::vector<std::string_view> items = SplitItems(text);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const std::string_view item = items[index];
    const std::string_view next = index + 1 < items.size() ? items[index + 1] : std::string_view{};
    const std::size_t mouse_before = script.mouse.size();
    const std::optional<bool> mouse = ParseMouseItem(item, next, script, error);
    if (!mouse) return std::nullopt;
    if (*mouse) {
      after_mouse = mouse_before;
      ++index;
      continue;
    }
    if (Lower(item) == "auto") {
      script.auto_keys = true;
      continue;
    }
    std::string_view name = item;
    ScriptedKey key;
    if (auto pos = name.rfind('/'); pos != std::string_view::npos && pos > 0) {
      const auto hold = ParseDuration(name.substr(pos + 1));
      if (!hold || *hold == 0) {
        error = "bad hold in key '" + std::string(item) +
                "' (use for example Right@2s/500ms for Right held 500 ms, at most 1000000000s)";
        return std::nullopt;
      }
      key.hold_ns = *hold;
      name = name.substr(0, pos);
    }
    // The '+' of a time after the previous event; Ctrl+Break has one of its own.
    const std::size_t plus_from = Lower(name).rfind("ctrl+break", 0) == 0 ? 10 : 1;
    if (auto pos = name.find('@'); pos != std::string_view::npos && pos > 0) {
      key.at_ns = ItemTime(item, name.substr(pos + 1), error);
      if (!key.at_ns) return std::nullopt;
      name = name.substr(0, pos);
    } else if (pos = name.find('+', plus_from); pos != std::string_view::npos) {
      key.after_ns = ItemTime(item, name.substr(pos + 1), error);
      if (!key.after_ns) return std::nullopt;
      name = name.substr(0, pos);
    }
    unsigned count = 1;
    if (auto pos = name.find('*'); pos != std::string_view::npos && pos > 0) {
      std::string_view digits = name.substr(pos + 1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      if (ec != std::errc{} || end != digits.data() + digits.size() || count == 0 || count > kMaxScriptedKeys) {
        error = "bad repeat count in key '" + std::string(item) + "'";
        return std::nullopt;
      }
      name = name.substr(0, pos);
    }
    std::string lower = Lower(name);
    if (lower == "ctrl-break" || lower == "ctrl+break") {
      if (key.hold_ns > 0) {
        error = "Ctrl-Break cannot be held ('" + std::string(item) + "')";
        return std::nullopt;
      }
      key.ctrl_break = true;
    } else {
      key.usage = KeyUsageOfName(name);
      const std::optional<KeyStroke> word = KeyByName(name);
      if (key.usage == 0 && !word) {
        error = "unknown key '" + std::string(name) + "'";
        return std::nullopt;
      }
      key.key = word.value_or(KeyStroke{});  // the modifiers have no word of their own
    }
    if (count > kMaxScriptedKeys - script.keys.size()) {
      error = "the script asks for more than " + std::to_string(kMaxScriptedKeys) + " presses";
      return std::nullopt;
    }
    // The first press follows the item before it; the others each follow the press before.
    key.after_mouse = std::exchange(after_mouse, std::nullopt);
    script.keys.push_back(key);
    key.after_mouse.reset();
    script.keys.insert(script.keys.end(), count - 1, key);
  }
  return script;
}

KeyFeed::KeyFeed(const KeyScript& script, std::uint64_t key_gap_ns)
    : keys_(script.keys), pressed_ns_(script.keys.size()), key_gap_ns_(key_gap_ns), auto_keys_(script.auto_keys) {
  for (const ScriptedMouse& event : script.mouse) mouse_times_.push_back(event.at_ns);
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    const ScriptedKey& key = keys_[index];
    if (key.at_ns) {
      push_due(*key.at_ns, index);
    } else if (key.after_ns) {
      if (const auto since = previous_event_ns(index)) push_due(Later(*since, *key.after_ns), index);
    } else {
      at_wait_.push_back(index);
    }
  }
  mouse_ = script.mouse;
  // Earliest last, so that the next one is popped from the back; equal times keep their order.
  std::stable_sort(mouse_.begin(), mouse_.end(),
                   [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.at_ns < b.at_ns; });
  std::reverse(mouse_.begin(), mouse_.end());
}

namespace {

// For the heap of timed keys: the earliest on top, and of equal times the first in the script.
bool LaterDue(std::uint64_t a_ns, std::size_t a_index, std::uint64_t b_ns, std::size_t b_index) {
  return a_ns != b_ns ? a_ns > b_ns : a_index > b_index;
}

}  // namespace

void KeyFeed::push_due(std::uint64_t at_ns, std::size_t index) {
  timed_.push_back({at_ns, index});
  std::push_heap(timed_.begin(), timed_.end(),
                 [](const Due& a, const Due& b) { return LaterDue(a.at_ns, a.index, b.at_ns, b.index); });
}

KeyFeed::Due KeyFeed::pop_due() {
  std::pop_heap(timed_.begin(), timed_.end(),
                [](const Due& a, const Due& b) { return LaterDue(a.at_ns, a.index, b.at_ns, b.index); });
  const Due due = timed_.back();
  timed_.pop_back();
  return due;
}

std::optional<std::uint64_t> KeyFeed::previous_event_ns(std::size_t index) const {
  if (const auto mouse = keys_[index].after_mouse) return *mouse < mouse_times_.size() ? mouse_times_[*mouse] : 0;
  if (index == 0) return 0;  // the start of the run
  return pressed_ns_[index - 1];
}

bool KeyFeed::exhausted() const {
  return at_wait_.empty() && timed_.empty() && held_.empty() && mouse_.empty() && !auto_keys_;
}

bool KeyFeed::has_timed_events() const {
  return !timed_.empty() || !held_.empty() || !mouse_.empty() || auto_key_.has_value();
}

void KeyFeed::happened(std::size_t index, std::uint64_t at_ns) {
  pressed_ns_[index] = at_ns;
  last_event_ns_ = std::max(last_event_ns_, at_ns);
  const std::size_t next = index + 1;
  if (next < keys_.size() && !keys_[next].after_mouse && !keys_[next].at_ns && keys_[next].after_ns)
    push_due(Later(at_ns, *keys_[next].after_ns), next);
}

ShiftState KeyFeed::held_modifiers() const {
  ShiftState state;
  for (const auto& [usage, holds] : holds_by_modifier_) HoldModifier(usage, state);
  return state;
}

void KeyFeed::set_held_flags(Machine& machine) {
  const Byte flags = BiosShiftFlags(held_modifiers());
  if (flags == held_flags_) return;
  // Only the script's own bits: the rest are the live keyboard's.
  machine.set_shift_flags(static_cast<Byte>((machine.shift_flags() & ~held_flags_) | flags));
  held_flags_ = flags;
}

void KeyFeed::give_word(Machine& machine, const ScriptedKey& key, bool first) {
  if (key.ctrl_break) {
    if (first) machine.press_ctrl_break();
    return;
  }
  if (held_flags_ == 0 || key.usage == 0) {
    if (key.key != KeyStroke{}) machine.buffer_key(key.key);  // dropped when the buffer is full
    return;
  }
  // With a modifier held, the word that the BIOS gives for the combination, as the window's.
  const MappedKey mapped = MapHostKey(key.usage, ModifiersOf(held_modifiers()));
  if (mapped.action == KeyAction::Key) machine.buffer_key(mapped.key);
  if (mapped.action == KeyAction::CtrlBreak && first) machine.press_ctrl_break();
  // The front end's hotkeys (Alt+Enter, Ctrl+F5, ...) never reach the program.
}

void KeyFeed::press(Machine& machine, const ScriptedKey& key) {
  auto_key_.reset();
  // Another key stops the held key's repeat, as on the PC's keyboard.
  repeating_.reset();
  next_repeat_ns_ = kNever;
  if (key.usage == 0) {
    if (key.ctrl_break)
      machine.press_ctrl_break();
    else
      machine.press_key(key.key);
    return;
  }
  give_word(machine, key, true);
  machine.set_key_held(HeldScanCode(key.usage), false);  // let go at once: port 60h shows the break code
}

void KeyFeed::press_live(Machine& machine, const ScriptedKey& key) {
  auto_key_.reset();
  repeating_.reset();  // one keyboard: the user's key stops the script's repeat too
  next_repeat_ns_ = kNever;
  if (key.ctrl_break)
    machine.press_ctrl_break();
  else
    machine.buffer_key(key.key);
}

void KeyFeed::press_script_key(Machine& machine, std::size_t index, std::uint64_t at_ns) {
  const ScriptedKey& key = keys_[index];
  happened(index, at_ns);
  if (key.hold_ns == 0 || key.usage == 0) {
    press(machine, key);
    return;
  }
  auto_key_.reset();
  const HeldKey held{at_ns + key.hold_ns, holds_begun_++, index, HeldScanCode(key.usage)};
  held_.push(held);
  ++holds_by_make_[held.make];
  if (ShiftState probe; HoldModifier(key.usage, probe)) ++holds_by_modifier_[key.usage];  // Shift, Ctrl, Alt
  set_held_flags(machine);
  machine.set_key_held(held.make, true);
  give_word(machine, key, true);
  repeating_ = held;
  next_repeat_ns_ = at_ns + kTypematicDelayNs;
}

void KeyFeed::repeat(Machine& machine, std::uint64_t now) {
  const HeldKey& held = *repeating_;
  const std::uint64_t repeat_ns = next_repeat_ns_;
  next_repeat_ns_ += kTypematicPeriodNs;
  machine.set_key_held(held.make, true);
  if (machine.keys_buffered() < Machine::kKeyBufferCapacity) {
    give_word(machine, keys_[held.index], false);
  } else if (now > repeat_ns) {
    // The buffer is full, so the repeats until now and before the key's release fall away
    // as the BIOS drops them: passed over at once rather than one by one.
    const std::uint64_t last_ns = std::min(now, held.release_ns - 1);
    if (last_ns >= next_repeat_ns_) next_repeat_ns_ += ((last_ns - next_repeat_ns_) / kTypematicPeriodNs + 1) * kTypematicPeriodNs;
  }
}

void KeyFeed::release(Machine& machine) {
  const HeldKey held = held_.top();
  held_.pop();
  if (repeating_ && repeating_->index == held.index) {
    repeating_.reset();
    next_repeat_ns_ = kNever;
  }
  last_event_ns_ = std::max(last_event_ns_, held.release_ns);
  // The key stays down while another hold of it lasts.
  if (--holds_by_make_[held.make] == 0) machine.set_key_held(held.make, false);
  const auto modifier = holds_by_modifier_.find(keys_[held.index].usage);
  if (modifier != holds_by_modifier_.end() && --modifier->second == 0) holds_by_modifier_.erase(modifier);
  set_held_flags(machine);
}

void KeyFeed::watch_reads(const Machine& machine) {
  if (at_wait_.empty()) {
    watch_.reset();
    return;
  }
  const std::size_t index = at_wait_.front();
  if (!watch_ || watch_->index != index) {
    watch_.reset();
    const auto since = previous_event_ns(index);
    // Its previous event is still to come; a mouse event's time brings this look again.
    if (!since || *since > machine.now_ns()) return;
    watch_ = ReadWatch{index, *since, *since + kKeyReadSliceNs, machine.keyboard_reads()};
  }
  const std::uint64_t now = machine.now_ns();
  if (watch_->slice_end_ns > now) return;
  // Slices that ended since the last look: the first had a read if the count grew; any after
  // it had none, since nothing of the program ran between them.
  const std::uint64_t reads = machine.keyboard_reads();
  const std::uint64_t later_slices = (now - watch_->slice_end_ns) / kKeyReadSliceNs;
  if (reads == watch_->reads_at_slice_start || later_slices > 0)
    watch_->steady_since_ns = watch_->slice_end_ns + later_slices * kKeyReadSliceNs;
  watch_->slice_end_ns += (later_slices + 1) * kKeyReadSliceNs;
  watch_->reads_at_slice_start = reads;
}

bool KeyFeed::gap_passed(const Machine& machine) const {
  if (!watch_) return false;
  const std::uint64_t due_ns = watch_->steady_since_ns + key_gap_ns_;
  if (due_ns > machine.now_ns()) return false;
  // A gap that ends inside the slice under way needs a read in that slice too.
  return due_ns <= watch_->slice_end_ns - kKeyReadSliceNs || machine.keyboard_reads() != watch_->reads_at_slice_start;
}

bool KeyFeed::press_after_gap(Machine& machine) {
  if (!gap_passed(machine)) return false;
  const std::size_t index = at_wait_.front();
  at_wait_.pop_front();
  watch_.reset();
  press_script_key(machine, index, machine.now_ns());
  return true;
}

std::uint64_t KeyFeed::on_time(Machine& machine) {
  const std::uint64_t now = machine.now_ns();
  for (bool acted = true; acted;) {
    acted = false;
    // The script's keys and the held keys' ends and repeats, earliest first; at one time an
    // end comes before a press, and a press before a repeat (which it stops).
    for (;;) {
      const std::uint64_t release_ns = held_.empty() ? kNever : held_.top().release_ns;
      const std::uint64_t press_ns = timed_.empty() ? kNever : timed_.front().at_ns;
      const std::uint64_t earliest = std::min({release_ns, press_ns, next_repeat_ns_});
      if (earliest > now) break;
      if (release_ns == earliest) {
        release(machine);
      } else if (press_ns == earliest) {
        const Due due = pop_due();
        press_script_key(machine, due.index, due.at_ns);
      } else {
        repeat(machine, now);
      }
      acted = true;
    }
    watch_reads(machine);
    acted = press_after_gap(machine) || acted;
  }
  if (auto_key_ && auto_key_->at_ns <= now) {
    // Only into the wait it was booked for: no other key since, and no new wait begun.
    const bool same_wait = machine.key_waits() == auto_key_->key_wait && machine.keys_buffered() == 0;
    auto_key_.reset();
    if (same_wait) {
      press(machine, ScriptedKey{kSpaceKey, false, std::nullopt});
      last_event_ns_ = std::max(last_event_ns_, now);
    }
  }
  while (!mouse_.empty() && mouse_.back().at_ns <= now) {
    const ScriptedMouse event = mouse_.back();
    mouse_.pop_back();
    last_event_ns_ = std::max(last_event_ns_, event.at_ns);
    Machine::MouseInput input = machine.mouse_input();
    input.x = event.x;
    input.y = event.y;
    input.picture_width = kScreenWidth;
    input.picture_height = kScreenHeight;
    if (event.left == ScriptedMouse::Button::Down) input.buttons = static_cast<Word>(input.buttons | 1u);
    if (event.left == ScriptedMouse::Button::Up) input.buttons = static_cast<Word>(input.buttons & ~1u);
    machine.set_mouse_input(input);
  }
  std::uint64_t next = std::min(timed_.empty() ? kNever : timed_.front().at_ns, next_repeat_ns_);
  if (!held_.empty()) next = std::min(next, held_.top().release_ns);
  if (watch_) {
    // A gap that has passed waits for a read in the slice under way, looked at at its end.
    const std::uint64_t due_ns = watch_->steady_since_ns + key_gap_ns_;
    next = std::min({next, watch_->slice_end_ns, due_ns > now ? due_ns : kNever});
  }
  if (!mouse_.empty()) next = std::min(next, mouse_.back().at_ns);
  if (auto_key_) next = std::min(next, auto_key_->at_ns);
  return next;
}

bool KeyFeed::on_key_wait(Machine& machine) {
  auto_key_.reset();  // a new wait: the last one ended without its auto key
  if (!at_wait_.empty()) {
    const std::size_t index = at_wait_.front();
    at_wait_.pop_front();
    watch_.reset();
    press_script_key(machine, index, machine.now_ns());
    return true;
  }
  if (!auto_keys_) return false;
  auto_key_ = AutoKey{machine.now_ns() + kAutoKeyDelayNs, machine.key_waits()};
  return true;
}

}  // namespace platform
