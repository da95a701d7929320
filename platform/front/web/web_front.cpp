#include "platform/front/web/web_front.h"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/capture/dac.h"
#include "platform/run/key_table.h"
#include "platform/run/options.h"
#include "platform/run/session.h"

// What the page provides (page_hooks.js).
extern "C" {
// A new frame waits in web_take_frame(); the page shows it at its next animation frame.
void web_frame_ready();
// The program's mouse driver shows (1) or hides (0) its pointer.
void web_pointer_shown(int shown);
// The picture's shape: 4:3 (0) or square pixels (1).
void web_set_aspect(int square);
// What runs, for the page's controls: the program, its words and the speed.
void web_running(const char* program, const char* words, const char* speed);
// The program began its key wait number `wait_number` (from 1); the script has not answered
// it yet, so the screen is the one that the native headless run saves as wait-NN.png.
void web_key_wait(int wait_number);
}

namespace platform {

namespace {

// The longest that the machine runs without letting the page draw and take input.
constexpr std::int64_t kLongestRunNs = 16'000'000;

// What a key press did, for the page (page.js: the KEY_ constants).
enum PageKeyResult : int {
  kNotForThePc = 0,  // the browser keeps the key
  kTaken = 1,        // the PC's, or a hotkey done by the run
  kToggleFullscreen = 2,
  kScreenshot = 3,
};

// A message for the page's user, as the command line gives it on standard error.
void Report(std::string_view name, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(message.size()),
               message.data());
}

// The most samples that wait for the page: a second's. A page that cannot play them (no
// click yet, or no audio at all) lets the oldest go.
constexpr std::size_t kMostWaitingSamples = 48'000;

// The page: its clock, which sleeps by returning to the browser, the latest frame in the
// page's colours, and the samples that the page has not taken yet.
class WebFront final : public WallClock, public FrameOutput, public SoundOutput {
 public:
  std::int64_t now_ns() override { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }
  void sleep_until(std::int64_t due_ns) override {
    const std::int64_t wait_ns = due_ns - now_ns();
    emscripten_sleep(wait_ns > 0 ? static_cast<unsigned>(std::ceil(static_cast<double>(wait_ns) / 1e6)) : 0);
  }
  void wake() override {}  // the page's calls come while the run sleeps

  void show(const ScreenPicture& picture, std::uint64_t /*time_ns*/) override {
    frame_ = picture;
    if (!frame_taken_) return;
    frame_taken_ = false;
    web_frame_ready();
  }

  // The latest frame as width * height RGBA pixels.
  const std::vector<Byte>& take_frame() {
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
  const ScreenPicture& frame() const { return frame_; }

  // Silence in the samples' place while muted.
  void play(const std::int16_t* samples, std::size_t count, std::uint64_t /*first*/) override {
    if (session_ && session_->status().muted)
      sound_.insert(sound_.end(), count, 0);
    else
      sound_.insert(sound_.end(), samples, samples + count);
    if (sound_.size() > kMostWaitingSamples)
      sound_.erase(sound_.begin(), sound_.end() - static_cast<std::ptrdiff_t>(kMostWaitingSamples));
  }
  const std::vector<std::int16_t>& sound() const { return sound_; }
  void sound_taken() { sound_.clear(); }
  void follow(const Session& session) { session_ = &session; }

 private:
  const Session* session_ = nullptr;
  std::vector<std::int16_t> sound_;
  ScreenPicture frame_;
  bool frame_taken_ = true;
  std::vector<Byte> rgba_;
};

// Tells the page of each key wait as it begins, so that tests can read the screen there.
class KeyWaitHook final : public SessionWatcher {
 public:
  void on_key_wait(const Machine& machine) override { web_key_wait(machine.key_waits()); }
};

// The page's run; it stays after the program ends, so that its last screen can be read.
struct PageRun {
  WebFront front;
  KeyWaitHook key_waits;
  std::unique_ptr<Session> session;
  const ScreenPicture* last_scan = nullptr;
  bool pointer_shown = false;
};
std::unique_ptr<PageRun> page_run;

std::string ProgramNames(const PageProgram* programs, std::size_t count) {
  std::string names;
  for (std::size_t i = 0; i < count; ++i) names += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + programs[i].info.name;
  return names;
}

}  // namespace

int RunPageProgram(const PageProgram* programs, std::size_t count, std::string_view query) {
  std::string error;
  const std::optional<PageAddress> address = ParsePageAddress(query, error);
  const std::string name = address && !address->program.empty() ? address->program : "demo";
  const PageProgram* program = nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (programs[i].info.name == name) program = &programs[i];
  if (!address) {
    Report(name, error);
    return kExitUsage;
  }
  if (!program) {
    Report(name, "no such program: the page has " + ProgramNames(programs, count));
    return kExitUsage;
  }
  std::optional<HostOptions> options = ParseHostOptions(address->words, error, OptionSource::Page);
  if (!options) {
    Report(name, error);
    return kExitUsage;
  }
  if (options->help || options->version) {
    const std::string text = options->help ? UsageText(program->info) : VersionText(program->info);
    std::fputs(text.c_str(), stderr);
    return kExitSuccess;
  }
  web_running(name.c_str(), JoinCommandLine(options->program_words).c_str(), options->speed_name.c_str());
  web_set_aspect(options->square_pixels ? 1 : 0);

  page_run = std::make_unique<PageRun>();
  SessionSettings settings = SessionSettingsOf(*options);
  settings.machine.mouse_driver = true;  // the page has a mouse
  settings.wall_clock = &page_run->front;
  settings.real_time = !options->headless;
  settings.longest_run_ns = kLongestRunNs;
  // As on the command line, a run on virtual time has no keyboard, and plays through when
  // no key script is given.
  settings.keyboard = !options->headless;
  if (options->headless && options->keys.keys.empty() && options->keys.mouse.empty() && !options->keys.auto_keys) {
    settings.keys.auto_keys = true;
    settings.first_wait_notice = "no key script given; pressing a key at every wait (--keys auto)";
  }
  settings.report = [name](const std::string& message) { Report(name, message); };
  settings.on_status_change = [] {
    if (!page_run || !page_run->session) return;
    const bool shown = page_run->session->status().pointer_shown;
    if (shown == page_run->pointer_shown) return;
    page_run->pointer_shown = shown;
    web_pointer_shown(shown ? 1 : 0);
  };
  page_run->session = std::make_unique<Session>(settings, std::make_unique<FdConsoleSink>(STDOUT_FILENO));
  page_run->session->frames().add_output(page_run->front);
  page_run->session->set_watcher(&page_run->key_waits);
  page_run->session->sound().add_output(page_run->front);
  page_run->front.follow(*page_run->session);
  const SessionOutcome outcome = page_run->session->run(program->main);
  for (const std::string& message : outcome.messages) Report(name, message);
  return outcome.exit_status;
}

}  // namespace platform

// --- the page's calls

using platform::page_run;

namespace {

platform::Session* PageSession() { return page_run ? page_run->session.get() : nullptr; }

}  // namespace

extern "C" {

// The page writes a key's KeyboardEvent.code here before web_key_down or web_key_up: a
// call while the program sleeps must not take room on its stack, as a passed string does.
EMSCRIPTEN_KEEPALIVE char* web_key_code() {
  static char code[32];
  return code;
}

// A key went down (or repeats), with the page's modifier bits (key_table.h: page_modifier).
EMSCRIPTEN_KEEPALIVE int web_key_down(int modifiers, int repeat) {
  platform::Session* session = PageSession();
  if (!session) return platform::kNotForThePc;
  const int usage = platform::KeyUsageOfCode(web_key_code());
  const platform::ShiftState shift = platform::ShiftStateOfPageBits(modifiers);
  if (usage == 0) {
    session->set_shift_state(shift);
    return platform::kNotForThePc;
  }
  switch (session->key_event(usage, shift, true, repeat != 0)) {
    case platform::KeyAction::ToggleFullscreen:
      return platform::kToggleFullscreen;
    case platform::KeyAction::Screenshot:
      return platform::kScreenshot;
    default:
      return platform::kTaken;
  }
}

EMSCRIPTEN_KEEPALIVE void web_key_up(int modifiers) {
  platform::Session* session = PageSession();
  if (!session) return;
  const int usage = platform::KeyUsageOfCode(web_key_code());
  const platform::ShiftState shift = platform::ShiftStateOfPageBits(modifiers);
  if (usage == 0)
    session->set_shift_state(shift);
  else
    session->key_event(usage, shift, false, false);
}

// The pointer at (x, y) of a picture `width` by `height`, its buttons as bits (left 1, right 2,
// middle 4).
EMSCRIPTEN_KEEPALIVE void web_mouse(int x, int y, int width, int height, int buttons) {
  if (platform::Session* session = PageSession())
    session->set_mouse({x, y, width, height, static_cast<platform::Word>(buttons)});
}

EMSCRIPTEN_KEEPALIVE void web_set_paused(int paused) {
  if (platform::Session* session = PageSession()) session->set_paused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE int web_paused() {
  platform::Session* session = PageSession();
  return session && session->status().paused ? 1 : 0;
}

// Ends the program as a closed window does, with exit status 255.
EMSCRIPTEN_KEEPALIVE void web_stop() {
  if (platform::Session* session = PageSession()) session->stop();
}

// The latest frame as RGBA; web_frame_width and web_frame_height give its size.
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_take_frame() {
  return page_run ? page_run->front.take_frame().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int web_frame_width() { return page_run ? page_run->front.frame().width : 0; }
EMSCRIPTEN_KEEPALIVE int web_frame_height() { return page_run ? page_run->front.frame().height : 0; }

// For tests and screenshots: the machine's screen now as palette indices, and the DAC's
// 256 colours as 6-bit red, green, blue bytes.
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_scan_now() {
  platform::Session* session = PageSession();
  if (!session) return nullptr;
  page_run->last_scan = &session->frames().scan_now(session->machine());
  return page_run->last_scan->pixels.data();
}
EMSCRIPTEN_KEEPALIVE int web_scan_width() { return page_run && page_run->last_scan ? page_run->last_scan->width : 0; }
EMSCRIPTEN_KEEPALIVE int web_scan_height() {
  return page_run && page_run->last_scan ? page_run->last_scan->height : 0;
}
EMSCRIPTEN_KEEPALIVE const platform::Byte* web_scan_palette() {
  static_assert(sizeof(platform::Palette) == 256 * 3);
  return page_run && page_run->last_scan ? &page_run->last_scan->palette[0].r : nullptr;
}

// The samples that the run made since the page last took them (48 kHz, mono), and how many.
EMSCRIPTEN_KEEPALIVE const std::int16_t* web_sound_samples() {
  return page_run ? page_run->front.sound().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int web_sound_count() {
  return page_run ? static_cast<int>(page_run->front.sound().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE void web_sound_taken() {
  if (page_run) page_run->front.sound_taken();
}
EMSCRIPTEN_KEEPALIVE void web_set_muted(int muted) {
  if (platform::Session* session = PageSession()) session->set_muted(muted != 0);
}
EMSCRIPTEN_KEEPALIVE int web_muted() {
  platform::Session* session = PageSession();
  return session && session->status().muted ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double web_time_ns() {
  platform::Session* session = PageSession();
  return session ? static_cast<double>(session->machine().now_ns()) : 0;
}
EMSCRIPTEN_KEEPALIVE int web_key_waits() {
  platform::Session* session = PageSession();
  return session ? session->machine().key_waits() : 0;
}
// 1 while the program waits for a key that no key has answered yet.
EMSCRIPTEN_KEEPALIVE int web_waiting() {
  platform::Session* session = PageSession();
  return session && session->status().waiting_for_key ? 1 : 0;
}
// The keyboard's last make or break code, as port 60h reads it.
EMSCRIPTEN_KEEPALIVE int web_last_scan_code() {
  platform::Session* session = PageSession();
  return session ? session->machine().last_scan_code() : 0;
}
// The pointer as the machine has it: x and y in the picture's pixels, and the buttons.
EMSCRIPTEN_KEEPALIVE int web_mouse_x() {
  platform::Session* session = PageSession();
  return session ? session->machine().mouse_input().x : 0;
}
EMSCRIPTEN_KEEPALIVE int web_mouse_y() {
  platform::Session* session = PageSession();
  return session ? session->machine().mouse_input().y : 0;
}
EMSCRIPTEN_KEEPALIVE int web_mouse_buttons() {
  platform::Session* session = PageSession();
  return session ? session->machine().mouse_input().buttons : 0;
}

}  // extern "C"
