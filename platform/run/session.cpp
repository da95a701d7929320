#include "platform/run/session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

namespace platform {

namespace {

// The longest a sleeping machine goes without looking whether it must stop or go on: a
// stop signal only sets a flag.
constexpr std::int64_t kLongestSleepNs = 50'000'000;

// A machine time for the user: "2 s", "0.5 s", "24.123456 s".
std::string Seconds(std::uint64_t ns) {
  std::string text = std::to_string(ns / 1'000'000'000);
  if (const std::uint64_t fraction = ns % 1'000'000'000; fraction != 0) {
    std::string digits = std::to_string(1'000'000'000 + fraction).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text + " s";
}

}  // namespace

std::uint64_t LocalTimeOfDayNs() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return kFixedTimeOfDayNs;
  const auto into_second = now - std::chrono::system_clock::from_time_t(seconds);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(into_second).count();
  const std::uint64_t second_of_day = static_cast<std::uint64_t>(local.tm_hour) * 3600u +
                                      static_cast<std::uint64_t>(local.tm_min) * 60u +
                                      static_cast<std::uint64_t>(std::min(local.tm_sec, 59));
  return second_of_day * 1'000'000'000u + static_cast<std::uint64_t>(std::clamp<long long>(ns, 0, 999'999'999));
}

namespace {

// The machine of a run: one in real time finds the host's time of day on its clock, as
// the PC took it from its own; a run on virtual time, which must repeat, keeps the fixed one.
MachineConfig MachineOf(const SessionSettings& settings) {
  MachineConfig config = settings.machine;
  if (settings.real_time) config.bios_time_of_day_ns = LocalTimeOfDayNs();
  return config;
}

}  // namespace

Session::Session(SessionSettings settings, std::unique_ptr<ConsoleSink> console)
    : settings_(std::move(settings)),
      machine_(MachineOf(settings_), std::move(console)),
      feed_(settings_.keys, settings_.key_gap_ns) {
  status_.muted = settings_.muted;
}

Session::~Session() { machine_.attach_host(nullptr); }

void Session::attach() {
  machine_.attach_host(this);
  sound_.start(machine_);
  if (settings_.wall_clock) last_yield_ns_ = settings_.wall_clock->now_ns();
}

SessionOutcome Session::run(void (*program)()) {
  MachineScope scope(machine_);
  SessionOutcome outcome;
  auto fail = [&outcome](const std::string& message) {
    if (outcome.exit_status == kExitSuccess) outcome.exit_status = kExitFailure;
    outcome.messages.push_back(message);
  };
  try {
    attach();  // a snapshot due at the start is taken here
    program();
  } catch (const ProgramExit& exit) {
    outcome.exit_status = exit.code;
    if (!exit.message.empty()) outcome.messages.push_back(exit.message);
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("unexpected failure");
  }
  detach();
  if (watcher_) {
    try {
      watcher_->on_program_end(machine_);
    } catch (const ProgramExit& exit) {
      fail(exit.message);
    }
  }
  try {
    // A run stopped by --until ends its recording there, even if the program's last step
    // (a pause, a long drawing) went on past it.
    frames_.end(machine_, ended_at_until_ ? *settings_.until_ns : machine_.now_ns());
  } catch (const std::exception& e) {
    fail(e.what());
  }
  // After the pictures: a sound recording may keep the length of a picture recording's.
  try {
    sound_.end(machine_);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  const bool stopped = machine_.stop_requested();
  const bool pointer = machine_.host_pointer_wanted();
  change_status([&](SessionStatus& status) {
    status.pointer_shown = pointer;
    status.ended = true;
    status.exit_status = outcome.exit_status;
    status.stopped = stopped;
    status.waiting_for_key = false;
  });
  return outcome;
}

// --- the front end's side

KeyAction Session::key_event(int usage, const ShiftState& shift, bool down, bool repeat) {
  KeyAction result = KeyAction::None;
  bool pace_changed = false;
  bool status_changed = false;
  std::optional<bool> fast_forward;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shift_ = shift;
    LiveKey key;
    if (const Byte scan = HeldScanCode(usage); scan != 0)
      key.code = static_cast<Byte>(down ? scan : scan | 0x80u);  // repeats send the make code again
    if (!down) {
      // Fast-forward lasts while F12 is held.
      if (usage == key_usage::kF12 && status_.fast_forward) fast_forward = false;
    } else {
      const MappedKey mapped = MapHostKey(usage, ModifiersOf(shift));
      switch (mapped.action) {
        case KeyAction::None:
          break;
        case KeyAction::Key:
          key.press = ScriptedKey{mapped.key, false, std::nullopt};  // repeats too: the PC's keyboard repeats
          break;
        case KeyAction::CtrlBreak:
          if (!repeat) key.press = ScriptedKey{{}, true, std::nullopt};
          break;
        case KeyAction::TogglePause:
          if (!repeat) {
            status_.paused = !status_.paused;
            pace_changed = true;
          }
          break;
        case KeyAction::ToggleMute:
          if (!repeat) {
            status_.muted = !status_.muted;
            status_changed = true;
          }
          break;
        case KeyAction::FastForward:
          if (!status_.fast_forward) fast_forward = true;
          break;
        case KeyAction::ToggleFullscreen:
        case KeyAction::Screenshot:
          result = repeat ? KeyAction::None : mapped.action;
          break;
      }
    }
    if (key.code != 0 || key.press) keys_.push_back(key);
  }
  if (fast_forward) set_fast_forward(*fast_forward);
  if (pace_changed && settings_.wall_clock) settings_.wall_clock->wake();
  if ((pace_changed || status_changed) && settings_.on_status_change) settings_.on_status_change();
  return result;
}

void Session::set_shift_state(const ShiftState& shift) {
  std::lock_guard<std::mutex> lock(mutex_);
  shift_ = shift;
}

void Session::set_mouse(const Machine::MouseInput& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  mouse_ = input;
}

void Session::set_paused(bool paused) {
  change_status([paused](SessionStatus& status) { status.paused = paused; });
  if (settings_.wall_clock) settings_.wall_clock->wake();
}

void Session::set_fast_forward(bool on) {
  change_status([on](SessionStatus& status) { status.fast_forward = on; });
  if (settings_.wall_clock) settings_.wall_clock->wake();
}

void Session::set_muted(bool muted) {
  change_status([muted](SessionStatus& status) { status.muted = muted; });
}

void Session::stop() {
  machine_.request_stop();
  if (settings_.wall_clock) settings_.wall_clock->wake();
}

SessionStatus Session::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  SessionStatus status = status_;
  status.stop_asked = machine_.stop_requested();  // a signal's, which can take no lock
  return status;
}

void Session::change_status(const std::function<void(SessionStatus&)>& change) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const SessionStatus before = status_;
    change(status_);
    changed = status_ != before;
  }
  if (changed && settings_.on_status_change) settings_.on_status_change();
}

// --- the program's thread: the machine's hooks

void Session::on_retrace(Machine& machine) {
  // A retrace past --until's time is never shown: the run ended before it.
  if (settings_.until_ns && RetraceTimeNs(machine.retraces()) > *settings_.until_ns) bound_run(machine);
  if (watcher_) watcher_->on_retrace(machine);
  try {
    frames_.on_retrace(machine);
    sound_.update(machine, RetraceTimeNs(machine.retraces()));
  } catch (const std::exception& e) {
    throw ProgramExit{kExitFailure, e.what()};
  }
  hand_over_input();
  // A wait ends when the program reads the key or does anything else.
  if (!machine.in_key_wait() || machine.keys_buffered() > 0) note_waiting(false);
  note_pointer(machine.host_pointer_wanted());
  keep_pace();
}

std::uint64_t Session::on_time(Machine& machine) {
  std::uint64_t next = feed_.on_time(machine);
  if (watcher_) next = std::min(next, watcher_->on_time(machine));
  if (machine.keys_buffered() > 0) note_waiting(false);
  // The script's last event passed during a wait without answering it: nothing else can.
  if (!settings_.keyboard && machine.in_key_wait() && machine.keys_buffered() == 0 && feed_.exhausted())
    end_for_want_of_keys(machine);
  return std::min(next, bound_run(machine));
}

std::uint64_t Session::bound_run(Machine& machine) {
  const std::uint64_t now = machine.now_ns();
  if (settings_.until_ns) {
    if (now < *settings_.until_ns && RetraceTimeNs(machine.retraces()) <= *settings_.until_ns)
      return *settings_.until_ns;
    ended_at_until_ = true;
    machine.end_program(kExitUntil, "stopped at " + Seconds(*settings_.until_ns) + " of machine time (--until)");
  }
  // With a keyboard the user goes on; a timed event of the script is still to come.
  if (settings_.keyboard || feed_.has_timed_events()) return kNever;
  const std::uint64_t last_ns = feed_.last_event_ns();
  if (now < last_ns + kScriptIdleLimitNs) return last_ns + kScriptIdleLimitNs;
  const std::string since = last_ns == 0 ? "the start" : "its last event, at " + Seconds(last_ns);
  const std::string limit = Seconds(kScriptIdleLimitNs) + " of machine time";
  const std::string hint = " (end the run at a time with --until)";
  if (feed_.exhausted())
    machine.end_program(kExitScriptEnded, "the key script has had no more since " + since +
                                              ", and the program went on for " + limit + " without ending" + hint);
  if (feed_.has_untimed_keys())
    machine.end_program(kExitScriptEnded, "the program has not taken the key script's next untimed key in " + limit +
                                              " since " + since +
                                              ": it neither waited for a key nor kept reading the keyboard for a "
                                              "key gap" + hint);
  machine.end_program(kExitScriptEnded, "the program has not waited for a key in " + limit + " since " + since +
                                            ", so --keys auto (a key at every wait) had nothing to answer" + hint);
}

void Session::end_for_want_of_keys(Machine& machine) {
  machine.end_program(kExitScriptEnded,
                      "the program waits for a key, but the key script has no more "
                      "(add keys with --keys, or use --keys auto)");
}

void Session::on_key_wait(Machine& machine) {
  if (!settings_.first_wait_notice.empty() && settings_.report) {
    settings_.report(settings_.first_wait_notice);
    settings_.first_wait_notice.clear();
  }
  if (watcher_) watcher_->on_key_wait(machine);
  if (!feed_.on_key_wait(machine) && !settings_.keyboard && feed_.exhausted()) end_for_want_of_keys(machine);
  note_waiting(machine.keys_buffered() == 0);
}

bool Session::wants_retraces() const {
  // Retraces that nobody looks at pass unreported, so that a key wait jumps straight to
  // the next key.
  return settings_.real_time || settings_.longest_run_ns > 0 || frames_.has_outputs() || sound_.has_outputs();
}

void Session::on_graphics_close(Machine& machine) {
  if (watcher_) watcher_->on_graphics_close(machine);
}

void Session::note_pointer(bool shown) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.pointer_shown == shown) return;
  }
  change_status([shown](SessionStatus& status) { status.pointer_shown = shown; });
}

void Session::note_waiting(bool waiting) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.waiting_for_key == waiting) return;
  }
  change_status([waiting](SessionStatus& status) { status.waiting_for_key = waiting; });
}

void Session::hand_over_input() {
  std::deque<LiveKey> keys;
  std::optional<ShiftState> shift;
  std::optional<Machine::MouseInput> mouse;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (keys_.empty() && !shift_ && !mouse_) return;
    keys.swap(keys_);
    shift = std::exchange(shift_, std::nullopt);
    mouse = std::exchange(mouse_, std::nullopt);
  }
  if (shift) machine_.set_shift_flags(static_cast<Byte>(BiosShiftFlags(*shift) | feed_.held_shift_flags()));
  if (mouse) machine_.set_mouse_input(*mouse);
  // In order: a key's make code, then its word, and its break code when it is let go. A
  // word is dropped when the BIOS buffer is full, as on the PC.
  for (const LiveKey& key : keys) {
    if (key.code != 0) machine_.set_key_held(static_cast<Byte>(key.code & 0x7Fu), (key.code & 0x80u) == 0);
    if (key.press) feed_.press_live(machine_, *key.press);
  }
}

// Sleeps until the wall clock reaches the retrace's machine time, or while paused. A
// fast-forward doesn't wait, except while the program waits for a key: then the machine's
// clock keeps real time, so that a wait lasts as long on the machine as for the user.
void Session::keep_pace() {
  WallClock* clock = settings_.wall_clock;
  if (!clock) return;
  if (settings_.real_time) {
    const std::uint64_t retrace_ns = RetraceTimeNs(machine_.retraces());
    for (;;) {
      if (machine_.stop_requested()) machine_.end_program(kExitStopped);
      const SessionStatus now_status = status();
      const std::int64_t now = clock->now_ns();
      if (now_status.paused) {
        pacer_restart_ = true;
        clock->sleep_until(now + kLongestSleepNs);
        last_yield_ns_ = clock->now_ns();
        continue;
      }
      if (now_status.fast_forward && !machine_.in_key_wait()) {
        pacer_restart_ = true;
        break;
      }
      if (pacer_restart_) {
        pacer_.restart(retrace_ns, now);
        pacer_restart_ = false;
      }
      const std::int64_t due = pacer_.due_wall_ns(retrace_ns, now);
      if (due <= now) break;
      clock->sleep_until(std::min(due, now + kLongestSleepNs));
      last_yield_ns_ = clock->now_ns();
    }
  }
  yield_if_due();
  if (machine_.stop_requested()) machine_.end_program(kExitStopped);
}

// A machine that runs behind, or on virtual time, still lets a front end on its thread
// draw and take input now and then.
void Session::yield_if_due() {
  if (settings_.longest_run_ns <= 0) return;
  WallClock* clock = settings_.wall_clock;
  const std::int64_t now = clock->now_ns();
  if (now - last_yield_ns_ < settings_.longest_run_ns) return;
  clock->sleep_until(now);
  last_yield_ns_ = clock->now_ns();
}

}  // namespace platform
