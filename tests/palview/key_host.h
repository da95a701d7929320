// A host for the viewer's tests: serves each key wait from a list of presses, can press
// more keys a little after a wait (while the program is drawing), and keeps a copy of
// the video window at every wait, at that later moment, and before the graphics close.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/machine.h"

namespace palview_testing {

using Window = std::array<platform::Byte, platform::kVideoWindowBytes>;

// The exit code with which the host ends a program that waits beyond its list.
inline constexpr int kKeysRanOut = 99;

struct WaitPlan {
  std::vector<platform::KeyStroke> at_wait;     // pressed when the wait is seen
  std::vector<platform::KeyStroke> after_wait;  // pressed `after_ns` later
  std::uint64_t after_ns = 1;
};

class KeyHost final : public platform::Host {
 public:
  explicit KeyHost(std::vector<WaitPlan> plans) : plans_(std::move(plans)) {}

  // One plain press per wait.
  static KeyHost Presses(const std::vector<platform::KeyStroke>& keys) {
    std::vector<WaitPlan> plans;
    for (const platform::KeyStroke& key : keys) plans.push_back(WaitPlan{{key}, {}, 1});
    return KeyHost(std::move(plans));
  }

  void on_key_wait(platform::Machine& machine) override {
    at_waits.push_back(Copy(machine));
    modes_at_waits.push_back(machine.video_mode());
    if (at_waits.size() > plans_.size()) machine.end_program(kKeysRanOut);
    const WaitPlan& plan = plans_[at_waits.size() - 1];
    for (const platform::KeyStroke& key : plan.at_wait) machine.press_key(key);
    if (!plan.after_wait.empty()) {
      pending_ = &plan;
      wake_ns_ = machine.now_ns() + plan.after_ns;
    }
  }

  std::uint64_t on_time(platform::Machine& machine) override {
    if (pending_ && machine.now_ns() >= wake_ns_) {
      after_waits.push_back(Copy(machine));
      for (const platform::KeyStroke& key : pending_->after_wait) machine.press_key(key);
      pending_ = nullptr;
    }
    return pending_ ? wake_ns_ : platform::kNever;
  }

  void on_graphics_close(platform::Machine& machine) override { at_close = Copy(machine); }

  std::vector<Window> at_waits;
  std::vector<platform::Byte> modes_at_waits;
  std::vector<Window> after_waits;
  std::optional<Window> at_close;

 private:
  static Window Copy(const platform::Machine& machine) {
    Window window;
    const platform::Byte* video = machine.video_window();
    std::copy(video, video + window.size(), window.begin());
    return window;
  }

  std::vector<WaitPlan> plans_;
  const WaitPlan* pending_ = nullptr;
  std::uint64_t wake_ns_ = platform::kNever;
};

}  // namespace palview_testing
