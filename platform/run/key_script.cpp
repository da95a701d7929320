#include "platform/run/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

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

std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string& error) {
  KeyScript script;
  const std::vector<std::string_view> items = SplitItems(text);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const std::string_view item = items[index];
    const std::string_view next = index + 1 < items.size() ? items[index + 1] : std::string_view{};
    const std::optional<bool> mouse = ParseMouseItem(item, next, script, error);
    if (!mouse) return std::nullopt;
    if (*mouse) {
      ++index;
      continue;
    }
    if (Lower(item) == "auto") {
      script.auto_keys = true;
      continue;
    }
    std::string_view name = item;
    std::optional<std::uint64_t> at;
    unsigned count = 1;
    if (auto pos = name.find('@'); pos != std::string_view::npos && pos > 0) {
      at = ParseDuration(name.substr(pos + 1));
      if (!at) {
        error = "bad time in key '" + std::string(item) + "' (use for example 1500ms or 2s, at most 1000000000s)";
        return std::nullopt;
      }
      name = name.substr(0, pos);
    }
    if (auto pos = name.find('*'); pos != std::string_view::npos && pos > 0) {
      std::string_view digits = name.substr(pos + 1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      if (ec != std::errc{} || end != digits.data() + digits.size() || count == 0 || count > kMaxScriptedKeys) {
        error = "bad repeat count in key '" + std::string(item) + "'";
        return std::nullopt;
      }
      name = name.substr(0, pos);
    }
    ScriptedKey key;
    key.at_ns = at;
    std::string lower = Lower(name);
    if (lower == "ctrl-break" || lower == "ctrl+break") {
      key.ctrl_break = true;
    } else if (auto stroke = KeyByName(name)) {
      key.key = *stroke;
    } else {
      error = "unknown key '" + std::string(name) + "'";
      return std::nullopt;
    }
    if (count > kMaxScriptedKeys - script.keys.size()) {
      error = "the script asks for more than " + std::to_string(kMaxScriptedKeys) + " presses";
      return std::nullopt;
    }
    script.keys.insert(script.keys.end(), count, key);
  }
  return script;
}

KeyFeed::KeyFeed(const KeyScript& script) : auto_keys_(script.auto_keys) {
  for (const ScriptedKey& key : script.keys) {
    if (key.at_ns)
      timed_.push_back(key);
    else
      at_wait_.push_back(key);
  }
  // Earliest last, so that the next one is popped from the back; equal times keep their order.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return *a.at_ns < *b.at_ns; });
  std::reverse(timed_.begin(), timed_.end());
  mouse_ = script.mouse;
  std::stable_sort(mouse_.begin(), mouse_.end(),
                   [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.at_ns < b.at_ns; });
  std::reverse(mouse_.begin(), mouse_.end());
}

void KeyFeed::press(Machine& machine, const ScriptedKey& key) {
  auto_key_.reset();
  if (key.ctrl_break)
    machine.press_ctrl_break();
  else
    machine.press_key(key.key);
}

void KeyFeed::press_live(Machine& machine, const ScriptedKey& key) {
  auto_key_.reset();
  if (key.ctrl_break)
    machine.press_ctrl_break();
  else
    machine.buffer_key(key.key);
}

std::uint64_t KeyFeed::on_time(Machine& machine) {
  const std::uint64_t now = machine.now_ns();
  while (!timed_.empty() && *timed_.back().at_ns <= now) {
    const ScriptedKey key = timed_.back();
    timed_.pop_back();
    press(machine, key);
  }
  if (auto_key_ && auto_key_->at_ns <= now) {
    // Only into the wait it was booked for: no other key since, and no new wait begun.
    const bool same_wait = machine.key_waits() == auto_key_->key_wait && machine.keys_buffered() == 0;
    auto_key_.reset();
    if (same_wait) press(machine, ScriptedKey{kSpaceKey, false, std::nullopt});
  }
  while (!mouse_.empty() && mouse_.back().at_ns <= now) {
    const ScriptedMouse event = mouse_.back();
    mouse_.pop_back();
    Machine::MouseInput input = machine.mouse_input();
    input.x = event.x;
    input.y = event.y;
    input.picture_width = kScreenWidth;
    input.picture_height = kScreenHeight;
    if (event.left == ScriptedMouse::Button::Down) input.buttons = static_cast<Word>(input.buttons | 1u);
    if (event.left == ScriptedMouse::Button::Up) input.buttons = static_cast<Word>(input.buttons & ~1u);
    machine.set_mouse_input(input);
  }
  std::uint64_t next = timed_.empty() ? kNever : *timed_.back().at_ns;
  if (!mouse_.empty()) next = std::min(next, mouse_.back().at_ns);
  if (auto_key_) next = std::min(next, auto_key_->at_ns);
  return next;
}

bool KeyFeed::on_key_wait(Machine& machine) {
  auto_key_.reset();  // a new wait: the last one ended without its auto key
  if (!at_wait_.empty()) {
    const ScriptedKey key = at_wait_.front();
    at_wait_.pop_front();
    press(machine, key);
    return true;
  }
  if (!auto_keys_) return false;
  auto_key_ = AutoKey{machine.now_ns() + kAutoKeyDelayNs, machine.key_waits()};
  return true;
}

}  // namespace platform
