// One run of a program, the same for every front end: the machine, the frame bus that
// every picture output reads, the sound bus that every audio output hears, the feed of keys and mouse (scripted, or live from a keyboard), the
// pacing (virtual time, or real time against a wall clock), the program's run with its
// catch and exit status, and its end. A front end adds only what is its own: it shows
// frames (an output on the bus), hands over input, and sleeps until a wall-clock time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/pc/machine.h"
#include "platform/run/key_script.h"
#include "platform/run/key_table.h"
#include "platform/run/real_time_pacer.h"
#include "platform/sound/sound_bus.h"
#include "platform/video/frame_bus.h"

namespace platform {

// The host's local time of day now, in ns since midnight: what a run in real time finds
// on the BIOS's clock.
std::uint64_t LocalTimeOfDayNs();

// The wall clock of a front end that runs in real time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t now_ns() = 0;
  // Returns at wall time `due_ns`, or earlier when woken; at once when it has passed. The
  // web page returns to the browser here.
  virtual void sleep_until(std::int64_t due_ns) = 0;
  // Ends a sleep early: the session was paused, resumed or stopped. Any thread may call it.
  virtual void wake() = 0;
};

// What a front end watches besides the frames: a headless run's snapshots. Called on the
// program's thread.
class SessionWatcher {
 public:
  virtual ~SessionWatcher() = default;
  // The machine passed a retrace that the session reports (it reports every one when it
  // keeps real time or has frame outputs).
  virtual void on_retrace(const Machine&) {}
  // The program began to wait for a key (before the script answers it).
  virtual void on_key_wait(const Machine&) {}
  virtual void on_graphics_close(const Machine&) {}
  // Handles what is due by the machine's time; returns the next time wanted, or kNever.
  virtual std::uint64_t on_time(const Machine&) { return kNever; }
  // The program has ended, however it ended. May throw ProgramExit for a file it cannot
  // write.
  virtual void on_program_end(const Machine&) {}
};

// A run without a keyboard and without an end time ends with kExitScriptEnded when this much
// machine time has passed since its script's last event and the script has nothing due at a
// time of its own (it is used up, or its untimed and auto keys wait for the program), so
// that a program that never waits for a key and never ends is not run for ever.
inline constexpr std::uint64_t kScriptIdleLimitNs = 60'000'000'000;

struct SessionSettings {
  MachineConfig machine;
  KeyScript keys;
  // How long after the previous scripted event an untimed key goes to a program that keeps
  // reading the keyboard without waiting (--key-gap).
  std::uint64_t key_gap_ns = kDefaultKeyGapNs;
  // The run ends with kExitUntil at this machine time (--until); none: when it ends.
  std::optional<std::uint64_t> until_ns;
  // The front end's wall clock, when it has one; null for a headless run on the command line.
  WallClock* wall_clock = nullptr;
  // The machine keeps pace with the wall clock (the window, the page); otherwise it runs
  // on virtual time, as fast as it can.
  bool real_time = false;
  // The most wall time the machine runs between two sleeps, so that the front end can
  // draw and take input on the same thread (the page); 0 for no limit.
  std::int64_t longest_run_ns = 0;
  // The window's and the page's sound starts muted (--mute); recordings are never muted.
  bool muted = false;
  // A user has a keyboard: when the script has no key for a wait, the wait is the user's.
  // Without one (headless) the run then ends with kExitScriptEnded.
  bool keyboard = false;
  // Said to the user (on standard error, or the page's messages) at the program's first
  // key wait; empty for nothing. A headless run without a script explains its auto keys.
  std::string first_wait_notice;
  // How the session says something to the user; called on the program's thread.
  std::function<void(const std::string&)> report;
  // Called on any thread whenever status() changes, outside the session's lock.
  std::function<void()> on_status_change;
};

// What a front end shows about the run.
struct SessionStatus {
  bool paused = false;
  bool fast_forward = false;
  bool waiting_for_key = false;  // in a key wait that no key has answered yet
  bool ended = false;
  int exit_status = kExitSuccess;  // once ended
  bool stopped = false;            // ended by a stop: a signal, a closed window, the page's stop
  bool stop_asked = false;         // a stop was asked for, before or after the end
  bool pointer_shown = false;      // the mouse driver shows its pointer
  bool muted = false;              // the window and the page play silence
  friend bool operator==(const SessionStatus&, const SessionStatus&) = default;
};

// How the program ended.
struct SessionOutcome {
  int exit_status = kExitSuccess;
  std::vector<std::string> messages;  // for the user: why it ended, what failed at the end
};

class Session final : private Host {
 public:
  Session(SessionSettings settings, std::unique_ptr<ConsoleSink> console);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() override;

  Machine& machine() { return machine_; }
  const Machine& machine() const { return machine_; }
  FrameBus& frames() { return frames_; }
  SoundBus& sound() { return sound_; }
  void set_watcher(SessionWatcher* watcher) { watcher_ = watcher; }

  // Runs `program` on the calling thread until it ends, then hands the screen it left to
  // the frame outputs. Never throws: every way of ending becomes the outcome.
  SessionOutcome run(void (*program)());

  // For code that drives the machine itself (tests): the session's hooks follow the
  // machine from attach() to detach(), as during run(); the caller makes it current.
  void attach();
  void detach() { machine_.attach_host(nullptr); }

  // --- live input and controls, from any thread; keys reach the machine at its next retrace
  // A key went down (or repeats) or up at keyboard position `usage`, with the shift state
  // as it stands. Its make and break codes go to port 60h, its word into the BIOS buffer,
  // Ctrl-Break to the program; pause and fast-forward are done here. Returns what else the
  // front end must do: ToggleFullscreen, Screenshot or None.
  KeyAction key_event(int usage, const ShiftState& shift, bool down, bool repeat);
  // The shift state alone changed (a modifier pressed while the program has no focus).
  void set_shift_state(const ShiftState& shift);
  void set_mouse(const Machine::MouseInput& input);
  void set_paused(bool paused);
  void set_fast_forward(bool on);
  void set_muted(bool muted);
  // Ends the program at its next look, with kExitStopped (safe from a signal handler).
  void stop();
  SessionStatus status() const;

 private:
  // One change of the keyboard, in the order it happened.
  struct LiveKey {
    Byte code = 0;  // a make or break code for port 60h, or 0
    std::optional<ScriptedKey> press;  // a word for the buffer, or Ctrl-Break
  };

  // --- Host
  void on_retrace(Machine& machine) override;
  std::uint64_t on_time(Machine& machine) override;
  void on_key_wait(Machine& machine) override;
  bool wants_retraces() const override;
  void on_graphics_close(Machine& machine) override;

  [[noreturn]] void end_for_want_of_keys(Machine& machine);
  // Ends the run at --until's time, or when the script has long had nothing to give;
  // returns the time to look again.
  std::uint64_t bound_run(Machine& machine);
  void hand_over_input();
  void keep_pace();
  void yield_if_due();
  void note_waiting(bool waiting);
  void note_pointer(bool shown);
  void change_status(const std::function<void(SessionStatus&)>& change);

  SessionSettings settings_;
  Machine machine_;
  FrameBus frames_;
  SoundBus sound_;
  KeyFeed feed_;
  SessionWatcher* watcher_ = nullptr;

  // Shared with the front end's thread, under mutex_.
  mutable std::mutex mutex_;
  SessionStatus status_;
  std::deque<LiveKey> keys_;
  std::optional<ShiftState> shift_;
  std::optional<Machine::MouseInput> mouse_;

  // The program's thread only.
  bool ended_at_until_ = false;
  RealTimePacer pacer_;
  bool pacer_restart_ = true;
  std::int64_t last_yield_ns_ = 0;
};

}  // namespace platform
