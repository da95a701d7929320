#include "platform/front/web/web_front.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/capture/dac.h"
#include "platform/run/browser_keys.h"
#include "platform/run/key_table.h"
#include "platform/run/key_script.h"
#include "platform/run/options.h"
#include "platform/run/real_time_pacer.h"
#include "platform/run_program.h"
#include "platform/video/frame_bus.h"
#include "platform/runtime.h"

// What the page provides (page_hooks.js).
extern "C" {
// A new frame waits in web_take_frame(); the page shows it at its next animation frame.
void web_frame_ready();
// The program's mouse driver shows (1) or hides (0) its pointer.
void web_pointer_shown(int shown);
// The picture's shape: 4:3 (0) or square pixels (1).
void web_set_aspect(int square);
}

namespace platform {

namespace {

// The longest that the machine runs without letting the page draw and take input.
constexpr double kLongestRunMs = 16;
// How often a paused run looks whether it may go on.
constexpr unsigned kPausedLookMs = 50;

// The modifier bits that the page passes with a key (page.js: modifierBits).
enum PageModifier : int {
  kLeftShift = 1,
  kRightShift = 2,
  kCtrl = 4,
  kAlt = 8,
  kCapsLock = 16,
  kNumLock = 32,
};

// What a key press did, for the page (page.js: the KEY_ constants).
enum PageKeyResult : int {
  kNotForThePc = 0,   // the browser keeps the key
  kTaken = 1,         // the PC's, or a hotkey done here
  kToggleFullscreen = 2,
  kScreenshot = 3,
};

// The BIOS shift flags (0040:0017) for the modifiers held.
Byte ShiftFlags(int modifiers) {
  int flags = 0;
  if (modifiers & kRightShift) flags |= 0x01;
  if (modifiers & kLeftShift) flags |= 0x02;
  if (modifiers & kCtrl) flags |= 0x04;
  if (modifiers & kAlt) flags |= 0x08;
  if (modifiers & kNumLock) flags |= 0x20;
  if (modifiers & kCapsLock) flags |= 0x40;
  return static_cast<Byte>(flags);
}

// A message for the page's user, as the command line gives it on standard error.
void Report(std::string_view name, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(message.size()),
               message.data());
}

// One run of a program in the page: the machine, its pace, its keys and its frames.
class WebRun final : public Host, public FrameOutput {
 public:
  WebRun(const HostOptions& options, std::string_view name)
      : machine_(Config(options), std::make_unique<FdConsoleSink>(STDOUT_FILENO)),
        name_(name),
        script_(options.keys),
        virtual_time_(options.headless) {
    sink_.add_output(*this);
  }

  static MachineConfig Config(const HostOptions& options) {
    MachineConfig config = MachineConfigOf(options);
    config.mouse_driver = true;
    return config;
  }

  int run(void (*program)());

  // --- the page's calls, made while the program is suspended in a yield
  int key_down(std::string_view code, int modifiers, bool repeat);
  void key_up(std::string_view code, int modifiers);
  void set_mouse(const Machine::MouseInput& input) { machine_.set_mouse_input(input); }
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  void stop() { machine_.request_stop(); }
  const ScreenPicture& scan_now() {
    last_scan_ = &sink_.scan_now(machine_);
    return *last_scan_;
  }
  // The picture of the latest scan_now().
  const ScreenPicture& last_scan() const { return last_scan_ ? *last_scan_ : frame_; }
  const Machine& machine() const { return machine_; }
  bool waiting() const { return waiting_; }
  std::uint64_t wait_began_ns() const { return wait_began_ns_; }
  // The latest frame in the page's colours: width * height RGBA pixels.
  const std::vector<Byte>& take_frame();
  const ScreenPicture& frame() const { return frame_; }

  // --- Host
  void on_retrace(Machine& m) override;
  std::uint64_t on_time(Machine& m) override;
  void on_key_wait(Machine& m) override;

  // --- FrameOutput
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override;

 private:
  void note_keys();
  void keep_pace(std::uint64_t retrace_ns);
  void yield(unsigned ms);

  Machine machine_;
  std::string name_;
  RetraceSink sink_;
  KeyFeed script_;
  std::deque<ScriptedKey> user_keys_;  // pressed on the page, for the next retrace
  RealTimePacer pacer_;
  bool pacer_restart_ = true;
  const bool virtual_time_;  // --headless: as fast as the page lets it, no pacing
  bool paused_ = false;
  bool fast_forward_ = false;
  double last_yield_ms_ = 0;
  bool pointer_shown_ = false;
  bool waiting_ = false;  // in a key wait that no key has answered yet
  std::uint64_t wait_began_ns_ = 0;
  ScreenPicture frame_;  // the picture last shown
  const ScreenPicture* last_scan_ = nullptr;
  bool frame_taken_ = true;
  std::vector<Byte> rgba_;
};

int WebRun::run(void (*program)()) {
  MachineScope scope(machine_);
  machine_.attach_host(this);
  last_yield_ms_ = emscripten_get_now();
  int code = 0;
  try {
    program();
  } catch (const ProgramExit& exit) {
    code = exit.code;
    if (!exit.message.empty()) Report(name_, exit.message);
  } catch (const std::exception& e) {
    code = kExitFailure;
    Report(name_, e.what());
  }
  machine_.attach_host(nullptr);
  waiting_ = false;
  // The screen as the program left it, which no retrace may have shown yet.
  const ScreenPicture& last = scan_now();
  if (last != frame_) show(last, machine_.now_ns());
  return code;
}

void WebRun::on_retrace(Machine& m) {
  const std::uint64_t retrace_ns = RetraceTimeNs(m.retraces());
  sink_.on_retrace(m);
  if (m.host_pointer_wanted() != pointer_shown_) {
    pointer_shown_ = m.host_pointer_wanted();
    web_pointer_shown(pointer_shown_ ? 1 : 0);
  }
  // Through the script, as the user's key answers the wait instead of the auto key.
  while (!user_keys_.empty()) {
    script_.press(m, user_keys_.front());
    user_keys_.pop_front();
  }
  note_keys();
  keep_pace(retrace_ns);
}

std::uint64_t WebRun::on_time(Machine& m) {
  const std::uint64_t next = script_.on_time(m);
  note_keys();
  return next;
}

void WebRun::on_key_wait(Machine& m) {
  waiting_ = true;
  wait_began_ns_ = m.now_ns();
  // A script with nothing for this wait leaves the keyboard to the user.
  script_.on_key_wait(m);
  note_keys();
}

void WebRun::note_keys() {
  if (machine_.keys_buffered() > 0) waiting_ = false;
}

void WebRun::show(const ScreenPicture& picture, std::uint64_t /*time_ns*/) {
  frame_ = picture;
  if (!frame_taken_) return;
  frame_taken_ = false;
  web_frame_ready();
}

const std::vector<Byte>& WebRun::take_frame() {
  frame_taken_ = true;
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb6& c = frame_.palette[i];
    colours[i] = std::uint32_t{Dac6To8(c.r)} | std::uint32_t{Dac6To8(c.g)} << 8 |
                 std::uint32_t{Dac6To8(c.b)} << 16 | 0xFF000000u;
  }
  rgba_.resize(frame_.pixels.size() * 4);
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  for (std::size_t i = 0; i < frame_.pixels.size(); ++i) out[i] = colours[frame_.pixels[i]];
  return rgba_;
}

// Sleeps until the wall clock reaches the retrace's machine time, and while paused; a
// machine that is behind goes on, but lets the page draw at least once a display frame.
void WebRun::keep_pace(std::uint64_t retrace_ns) {
  for (;;) {
    if (machine_.stop_requested()) machine_.end_program(255);
    const double now_ms = emscripten_get_now();
    if (paused_) {
      pacer_restart_ = true;
      yield(kPausedLookMs);
      continue;
    }
    if (virtual_time_ || fast_forward_) {
      pacer_restart_ = true;
      if (now_ms - last_yield_ms_ >= kLongestRunMs) yield(0);
      return;
    }
    const auto now_ns = static_cast<std::int64_t>(now_ms * 1e6);
    if (pacer_restart_) {
      pacer_.restart(retrace_ns, now_ns);
      pacer_restart_ = false;
    }
    const std::int64_t due_ns = pacer_.due_wall_ns(retrace_ns, now_ns);
    if (due_ns <= now_ns) {
      if (now_ms - last_yield_ms_ >= kLongestRunMs) yield(0);
      return;
    }
    yield(static_cast<unsigned>(std::ceil(static_cast<double>(due_ns - now_ns) / 1e6)));
  }
}

void WebRun::yield(unsigned ms) {
  emscripten_sleep(ms);
  last_yield_ms_ = emscripten_get_now();
}

int WebRun::key_down(std::string_view code, int modifiers, bool repeat) {
  machine_.set_shift_flags(ShiftFlags(modifiers));
  const int usage = KeyUsageOfCode(code);
  if (usage == 0) return kNotForThePc;
  KeyModifiers held;
  held.shift = (modifiers & (kLeftShift | kRightShift)) != 0;
  held.ctrl = (modifiers & kCtrl) != 0;
  held.alt = (modifiers & kAlt) != 0;
  held.caps_lock = (modifiers & kCapsLock) != 0;
  held.num_lock = (modifiers & kNumLock) != 0;
  const MappedKey mapped = MapHostKey(usage, held);
  switch (mapped.action) {
    case KeyAction::None:
      // A modifier or a combination that the BIOS ignores: the PC has it, the page not.
      return kTaken;
    case KeyAction::Key:
      user_keys_.push_back(ScriptedKey{mapped.key, false, std::nullopt});  // repeats too, as the PC's
      return kTaken;
    case KeyAction::CtrlBreak:
      if (!repeat) user_keys_.push_back(ScriptedKey{{}, true, std::nullopt});
      return kTaken;
    case KeyAction::ToggleFullscreen:
      return repeat ? kTaken : kToggleFullscreen;
    case KeyAction::Screenshot:
      return repeat ? kTaken : kScreenshot;
    case KeyAction::TogglePause:
      if (!repeat) paused_ = !paused_;
      return kTaken;
    case KeyAction::FastForward:
      fast_forward_ = true;
      return kTaken;
  }
  return kTaken;
}

void WebRun::key_up(std::string_view code, int modifiers) {
  machine_.set_shift_flags(ShiftFlags(modifiers));
  // Fast-forward lasts while F12 is held.
  if (KeyUsageOfCode(code) == key_usage::kF12) fast_forward_ = false;
}

// The page's run; it stays after the program ends, so that its last screen can be read.
std::unique_ptr<WebRun> page_run;

// Options that only the command line has: files on the user's disk, a window's start.
std::optional<std::string> NotOnThePage(const HostOptions& options) {
  if (!options.snapshot_dir.empty() || !options.snapshot_at_ns.empty() || options.snapshot_numbered ||
      options.capture_dir != ".")
    return "snapshots are taken on the command line; on the page, use the screenshot button";
  if (!options.record_path.empty()) return "recordings are made on the command line";
  if (!options.trace_path.empty()) return "the trace is written on the command line";
  if (options.fullscreen) return "a page cannot start in fullscreen; use the fullscreen button";
  return std::nullopt;
}

}  // namespace

int RunWebProgram(std::string_view name, std::string_view words, void (*program)()) {
  std::vector<std::string> args;
  while (!words.empty()) {
    const std::size_t end = words.find('\n');
    args.emplace_back(words.substr(0, end));
    if (end == std::string_view::npos) break;
    words.remove_prefix(end + 1);
  }
  std::string error;
  std::optional<HostOptions> options = ParseHostOptions(args, error);
  if (options) {
    if (auto why = NotOnThePage(*options)) {
      error = *why;
      options.reset();
    }
  }
  if (!options) {
    Report(name, error);
    return kExitUsage;
  }
  if (options->help || options->version) {
    std::fputs(HostOptionsHelp().c_str(), stderr);
    return 0;
  }
  // As on the command line, a run on virtual time plays through when no key script is given.
  if (options->headless && options->keys.keys.empty()) options->keys.auto_keys = true;
  web_set_aspect(options->square_pixels ? 1 : 0);
  page_run = std::make_unique<WebRun>(*options, name);
  return page_run->run(program);
}

}  // namespace platform

// --- the page's calls

using platform::page_run;

extern "C" {

// The page writes a key's KeyboardEvent.code here before web_key_down or web_key_up: a
// call while the program sleeps must not take room on its stack, as a passed string does.
EMSCRIPTEN_KEEPALIVE char* web_key_code() {
  static char code[32];
  return code;
}

EMSCRIPTEN_KEEPALIVE int web_key_down(int modifiers, int repeat) {
  return page_run ? page_run->key_down(web_key_code(), modifiers, repeat != 0) : 0;
}

EMSCRIPTEN_KEEPALIVE void web_key_up(int modifiers) {
  if (page_run) page_run->key_up(web_key_code(), modifiers);
}

// The pointer at (x, y) of a picture `width` by `height`, its buttons as bits (left 1, right 2,
// middle 4).
EMSCRIPTEN_KEEPALIVE void web_mouse(int x, int y, int width, int height, int buttons) {
  if (page_run) page_run->set_mouse({x, y, width, height, static_cast<platform::Word>(buttons)});
}

EMSCRIPTEN_KEEPALIVE void web_set_paused(int paused) {
  if (page_run) page_run->set_paused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE int web_paused() { return page_run && page_run->paused() ? 1 : 0; }

// Ends the program as a closed window does, with exit status 255.
EMSCRIPTEN_KEEPALIVE void web_stop() {
  if (page_run) page_run->stop();
}

// The latest frame as RGBA; web_frame_width and web_frame_height give its size.
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_take_frame() {
  return page_run ? page_run->take_frame().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int web_frame_width() { return page_run ? page_run->frame().width : 0; }
EMSCRIPTEN_KEEPALIVE int web_frame_height() { return page_run ? page_run->frame().height : 0; }

// For tests and screenshots: the machine's screen now as palette indices, and the DAC's
// 256 colours as 6-bit red, green, blue bytes.
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_scan_now() {
  return page_run ? page_run->scan_now().pixels.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int web_scan_width() { return page_run ? page_run->last_scan().width : 0; }
EMSCRIPTEN_KEEPALIVE int web_scan_height() { return page_run ? page_run->last_scan().height : 0; }
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_scan_palette() {
  static_assert(sizeof(platform::Palette) == 256 * 3);
  return page_run ? &page_run->last_scan().palette[0].r : nullptr;
}

EMSCRIPTEN_KEEPALIVE double web_time_ns() {
  return page_run ? static_cast<double>(page_run->machine().now_ns()) : 0;
}
EMSCRIPTEN_KEEPALIVE int web_key_waits() { return page_run ? page_run->machine().key_waits() : 0; }
// 1 while the program waits for a key that no key has answered yet.
EMSCRIPTEN_KEEPALIVE int web_waiting() { return page_run && page_run->waiting() ? 1 : 0; }
// The pointer as the machine has it: x and y in the picture's pixels, and the buttons.
EMSCRIPTEN_KEEPALIVE int web_mouse_x() { return page_run ? page_run->machine().mouse_input().x : 0; }
EMSCRIPTEN_KEEPALIVE int web_mouse_y() { return page_run ? page_run->machine().mouse_input().y : 0; }
EMSCRIPTEN_KEEPALIVE int web_mouse_buttons() { return page_run ? page_run->machine().mouse_input().buttons : 0; }
EMSCRIPTEN_KEEPALIVE double web_wait_began_ns() {
  return page_run ? static_cast<double>(page_run->wait_began_ns()) : 0;
}

}  // extern "C"
