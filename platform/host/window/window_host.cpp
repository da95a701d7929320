#include "platform/host/window_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/capture/dac.h"
#include "platform/capture/screenshot.h"
#include "platform/host/key_mapping.h"
#include "platform/host/real_time_pacer.h"
#include "platform/retrace_sink.h"

namespace platform {

// The key mapping numbers keys as USB HID usages; SDL's scancodes are the same numbers.
static_assert(SDL_SCANCODE_A == key_usage::kA && SDL_SCANCODE_1 == key_usage::k1 &&
              SDL_SCANCODE_RETURN == key_usage::kEnter && SDL_SCANCODE_F12 == key_usage::kF12 &&
              SDL_SCANCODE_PAUSE == key_usage::kPause && SDL_SCANCODE_UP == key_usage::kUp &&
              SDL_SCANCODE_KP_7 == key_usage::kKeypad7 && SDL_SCANCODE_LSHIFT == key_usage::kLeftShift);

namespace {

// Room left on the desktop for the window's title bar when choosing its first size.
constexpr int kTitleBarAllowance = 32;
// The longest that the program's thread sleeps without looking whether it must stop: a
// stop signal sets only a flag.
constexpr std::chrono::milliseconds kLongestSleep{50};

std::int64_t WallNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the monitor shows at a retrace.
struct Frame {
  std::array<Byte, kScreenBytes> pixels{};
  Palette palette{};
  bool picture = false;        // mode 13h; any other mode shows black here
  bool pointer_shown = false;  // the mouse driver shows its pointer
};

KeyModifiers ModifiersOf(Uint16 mod) {
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & (KMOD_ALT | KMOD_MODE)) != 0;
  m.caps_lock = (mod & KMOD_CAPS) != 0;
  m.num_lock = (mod & KMOD_NUM) != 0;
  return m;
}

Uint32 ScreenColour(const Rgb6& c) {
  return 0xFF000000u | (Uint32{Dac6To8(c.r)} << 16) | (Uint32{Dac6To8(c.g)} << 8) | Uint32{Dac6To8(c.b)};
}

}  // namespace

// The state of a run in the window. The program's thread calls the Host hooks; the main
// thread runs the window. What they share sits under `mutex`.
struct WindowHost::Impl final : public Host {
  explicit Impl(WindowSettings window_settings)
      : settings(std::move(window_settings)), script(settings.keys) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() override {
    if (prescaled) SDL_DestroyTexture(prescaled);
    if (screen) SDL_DestroyTexture(screen);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  bool open(std::string& why_not);

  // --- the program's thread
  void on_retrace(Machine& m) override;
  std::uint64_t on_time(Machine& m) override { return script.on_time(m); }
  void on_key_wait(Machine& m) override { script.on_key_wait(m); }
  void publish(const Machine& m);
  void deliver_keys(Machine& m);
  void keep_pace(Machine& m, std::uint64_t retrace_ns);

  // --- the main thread
  void main_loop(Machine& m);
  void handle(const SDL_Event& event, Machine& m);
  void handle_key(const SDL_KeyboardEvent& key);
  void queue_key(const ScriptedKey& key);
  void take_frame();
  void present();
  bool make_prescaled(const PictureLayout& layout);
  void set_fullscreen(bool on);
  void save_screenshot();
  void update_title();
  void push_event(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

  const WindowSettings settings;

  // Set up by the main thread before the program's thread starts, then only read.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  Uint32 frame_event = 0;  // a new frame waits in `shared_frame`
  Uint32 ended_event = 0;  // the program's thread has ended

  // Shared, under `mutex`.
  std::mutex mutex;
  std::condition_variable wake;  // the program's thread sleeping in on_retrace
  Frame shared_frame;
  bool frame_event_pending = false;
  std::deque<ScriptedKey> queued_keys;  // the user's, for the program's thread to press
  bool paused = false;
  bool fast_forward = false;
  bool ended = false;

  // The program's thread only (and the main thread before it starts).
  KeyFeed script;  // on real time; when the script has no more, the keyboard is the user's
  RetraceSink* sink = nullptr;
  RealTimePacer pacer;
  bool pacer_restart = true;

  // The main thread only.
  SDL_Texture* screen = nullptr;     // 320x200 in colour
  SDL_Texture* prescaled = nullptr;  // the screen enlarged by whole multiples
  int prescaled_width = 0;
  int prescaled_height = 0;
  Frame shown;
  std::vector<Uint32> colours = std::vector<Uint32>(kScreenBytes);
  bool cursor_shown = true;
  std::string shown_title;  // the window's title as last set
  bool fullscreen = false;
  bool redraw = true;
  bool closing = false;
};

bool WindowHost::Impl::open(std::string& why_not) {
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool x = x_display && *x_display;
  const bool wayland = wayland_display && *wayland_display;
  if (!x && !wayland) {
    why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  // Only the desktop's own display: not a console framebuffer or an offscreen one, which
  // SDL would try next. SDL_VIDEODRIVER in the environment still has the last word.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x && wayland ? "x11,wayland" : x ? "x11" : "wayland");
  // The host's own SIGINT and SIGTERM handlers stop the machine; SDL's would only post a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why_not = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  frame_event = SDL_RegisterEvents(2);
  ended_event = frame_event + 1;

  SDL_Rect usable{0, 0, 1280, 960 + kTitleBarAllowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  const WindowSize size = InitialWindowSize(usable.w, usable.h - kTitleBarAllowance, settings.aspect);
  fullscreen = settings.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  shown_title = settings.title;
  window = SDL_CreateWindow(shown_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                            size.height, flags);
  if (!window) {
    why_not = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, 160, 100);
  // A vsync'd renderer presents whole frames; a software one where there is nothing better.
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer)
    screen = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (!renderer || !screen) {
    why_not = std::string("cannot draw in a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
  // The program's pointer is hidden until its mouse driver shows it.
  SDL_ShowCursor(SDL_DISABLE);
  cursor_shown = false;
  present();
  return true;
}

// --- the program's thread

void WindowHost::Impl::on_retrace(Machine& m) {
  const std::uint64_t retrace_ns = RetraceTimeNs(m.retraces());
  if (sink) {
    try {
      sink->on_retrace(m);
    } catch (const std::exception& e) {
      throw ProgramExit{1, e.what()};
    }
  }
  publish(m);
  deliver_keys(m);
  keep_pace(m, retrace_ns);
}

void WindowHost::Impl::publish(const Machine& m) {
  const bool picture = m.video_mode() == kMode13h;
  const bool pointer = m.mouse_pointer_shown();
  bool notify = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    Frame& f = shared_frame;
    bool changed = picture != f.picture || pointer != f.pointer_shown;
    if (picture && !changed)
      changed = std::memcmp(f.pixels.data(), m.video_window(), kScreenBytes) != 0 || f.palette != m.palette();
    if (!changed) return;
    if (picture) {
      std::memcpy(f.pixels.data(), m.video_window(), kScreenBytes);
      f.palette = m.palette();
    }
    f.picture = picture;
    f.pointer_shown = pointer;
    notify = !frame_event_pending;
    frame_event_pending = true;
  }
  if (notify) push_event(frame_event);
}

void WindowHost::Impl::deliver_keys(Machine& m) {
  std::deque<ScriptedKey> keys;
  {
    std::lock_guard<std::mutex> lock(mutex);
    keys.swap(queued_keys);
  }
  // Through the script, as the user's key answers the wait instead of the auto key. A key
  // is dropped when the BIOS buffer is full, as on the PC.
  for (const ScriptedKey& key : keys) script.press(m, key);
}

// Sleeps until the wall clock reaches the retrace's machine time, or while paused.
void WindowHost::Impl::keep_pace(Machine& m, std::uint64_t retrace_ns) {
  std::unique_lock<std::mutex> lock(mutex);
  while (!m.stop_requested()) {
    if (paused) {
      pacer_restart = true;
      wake.wait_for(lock, kLongestSleep);
      continue;
    }
    if (fast_forward) {
      pacer_restart = true;
      break;
    }
    const std::int64_t now = WallNowNs();
    if (pacer_restart) {
      pacer.restart(retrace_ns, now);
      pacer_restart = false;
    }
    const std::int64_t due = pacer.due_wall_ns(retrace_ns, now);
    if (due <= now) break;
    wake.wait_for(lock, std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(due - now), kLongestSleep));
  }
  lock.unlock();
  if (m.stop_requested()) m.end_program(255);
}

// --- the main thread

void WindowHost::Impl::main_loop(Machine& m) {
  const std::int64_t frame_ns = static_cast<std::int64_t>(RetraceTimeNs(1));
  std::int64_t next_present_ns = 0;
  for (;;) {
    int timeout_ms = 200;
    if (redraw)
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, (next_present_ns - WallNowNs() + 999'999) / 1'000'000));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
      handle(event, m);
      while (SDL_PollEvent(&event)) handle(event, m);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (ended) return;
    }
    // At most one picture per retrace period: a fast-forward changes the screen far
    // more often than any monitor shows.
    const std::int64_t now = WallNowNs();
    if (redraw && !closing && now >= next_present_ns) {
      take_frame();
      present();
      redraw = false;
      next_present_ns = now + frame_ns;
    }
  }
}

void WindowHost::Impl::handle(const SDL_Event& event, Machine& m) {
  if (event.type == frame_event) {
    redraw = true;
    return;
  }
  if (event.type == ended_event) return;  // main_loop looks at `ended`
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as a stop signal does.
      closing = true;
      SDL_HideWindow(window);
      m.request_stop();
      {
        std::lock_guard<std::mutex> lock(mutex);
        wake.notify_all();
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          fast_forward = false;
        }
        update_title();
      }
      redraw = true;
      break;
    case SDL_KEYDOWN:
      handle_key(event.key);
      break;
    case SDL_KEYUP:
      // Fast-forward lasts while F12 is held.
      if (event.key.keysym.scancode != SDL_SCANCODE_F12) break;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!fast_forward) break;
        fast_forward = false;
      }
      update_title();
      break;
    default:
      break;
  }
}

void WindowHost::Impl::handle_key(const SDL_KeyboardEvent& key) {
  const MappedKey mapped = MapHostKey(key.keysym.scancode, ModifiersOf(key.keysym.mod));
  const bool repeat = key.repeat != 0;
  switch (mapped.action) {
    case KeyAction::None:
      break;
    case KeyAction::Key:
      queue_key(ScriptedKey{mapped.key, false, std::nullopt});  // repeats too: the PC's keyboard repeats
      break;
    case KeyAction::CtrlBreak:
      if (!repeat) queue_key(ScriptedKey{{}, true, std::nullopt});
      break;
    case KeyAction::ToggleFullscreen:
      if (!repeat) set_fullscreen(!fullscreen);
      break;
    case KeyAction::Screenshot:
      if (!repeat) save_screenshot();
      break;
    case KeyAction::TogglePause:
      if (repeat) break;
      {
        std::lock_guard<std::mutex> lock(mutex);
        paused = !paused;
        wake.notify_all();
      }
      update_title();
      break;
    case KeyAction::FastForward:
      if (repeat) break;
      {
        std::lock_guard<std::mutex> lock(mutex);
        fast_forward = true;
        wake.notify_all();
      }
      update_title();
      break;
  }
}

void WindowHost::Impl::queue_key(const ScriptedKey& key) {
  std::lock_guard<std::mutex> lock(mutex);
  queued_keys.push_back(key);
}

void WindowHost::Impl::take_frame() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    shown = shared_frame;
    frame_event_pending = false;
  }
  if (shown.pointer_shown != cursor_shown) {
    cursor_shown = shown.pointer_shown;
    SDL_ShowCursor(cursor_shown ? SDL_ENABLE : SDL_DISABLE);
  }
  if (!shown.picture) return;
  std::array<Uint32, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = ScreenColour(shown.palette[i]);
  for (std::size_t i = 0; i < kScreenBytes; ++i) colours[i] = palette[shown.pixels[i]];
  SDL_UpdateTexture(screen, nullptr, colours.data(), kScreenWidth * static_cast<int>(sizeof(Uint32)));
}

void WindowHost::Impl::present() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const PictureLayout layout = FitPicture(width, height, settings.aspect);
  if (shown.picture && layout.width > 0) {
    SDL_Texture* source = screen;
    if (!layout.exact() && make_prescaled(layout)) {
      SDL_SetRenderTarget(renderer, prescaled);
      SDL_RenderCopy(renderer, screen, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      source = prescaled;
    }
    const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
    SDL_RenderCopy(renderer, source, nullptr, &picture);
  }
  SDL_RenderPresent(renderer);
}

// The texture between the nearest-neighbour enlargement and the smooth step; false when
// the renderer cannot draw into textures (the picture is then enlarged in one step).
bool WindowHost::Impl::make_prescaled(const PictureLayout& layout) {
  const int width = kScreenWidth * layout.prescale_x;
  const int height = kScreenHeight * layout.prescale_y;
  if (prescaled && prescaled_width == width && prescaled_height == height) return true;
  if (prescaled) SDL_DestroyTexture(prescaled);
  prescaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  prescaled_width = width;
  prescaled_height = height;
  if (!prescaled) return false;
  SDL_SetTextureScaleMode(prescaled, SDL_ScaleModeLinear);
  return true;
}

void WindowHost::Impl::set_fullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window, on ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0}) != 0) {
    std::cerr << settings.title << ": cannot switch fullscreen: " << SDL_GetError() << "\n";
    return;
  }
  fullscreen = on;
  redraw = true;
}

void WindowHost::Impl::save_screenshot() {
  if (!shown.picture) {
    std::cerr << settings.title << ": no screenshot: the screen is in text mode\n";
    return;
  }
  try {
    const ScreenshotPaths paths = SaveScreenshot(settings.capture_dir, settings.title, shown.pixels.data(), shown.palette);
    std::cerr << settings.title << ": screenshot " << paths.picture << " and " << paths.view << "\n";
  } catch (const std::exception& e) {
    std::cerr << settings.title << ": " << e.what() << "\n";
  }
}

void WindowHost::Impl::update_title() {
  bool is_paused = false;
  bool is_fast = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    is_paused = paused;
    is_fast = fast_forward;
  }
  std::string title = settings.title;
  if (is_paused) title += " (paused: Alt+Pause resumes)";
  else if (is_fast) title += " (fast-forward)";
  if (title == shown_title) return;
  shown_title = title;
  SDL_SetWindowTitle(window, shown_title.c_str());
}

// --- WindowHost

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowHost::~WindowHost() = default;

std::unique_ptr<WindowHost> WindowHost::Open(WindowSettings settings, std::string& why_not) {
  auto impl = std::make_unique<Impl>(std::move(settings));
  if (!impl->open(why_not)) return nullptr;
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

void WindowHost::Configure(MachineConfig& config) {
  config.mouse_driver = true;
  config.mouse_buttons = kWindowMouseButtons;
}

void WindowHost::run(Machine& machine, void (*program)(), RetraceSink& sink) {
  Impl& impl = *impl_;
  impl.sink = &sink;
  machine.attach_host(&impl);
  std::exception_ptr outcome;
  std::thread worker([&impl, &outcome, program] {
    try {
      program();
    } catch (...) {
      outcome = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      impl.ended = true;
    }
    impl.push_event(impl.ended_event);
  });
  try {
    impl.main_loop(machine);
  } catch (...) {
    machine.request_stop();
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      impl.wake.notify_all();
    }
    worker.join();
    machine.attach_host(nullptr);
    throw;
  }
  worker.join();
  machine.attach_host(nullptr);
  if (outcome) std::rethrow_exception(outcome);
}

std::unique_ptr<WindowHost> OpenWindowUnlessHeadless(const std::string& program_name, const HostOptions& options) {
  if (options.headless) return nullptr;
  WindowSettings settings;
  settings.title = program_name;
  settings.aspect = options.square_pixels ? PictureAspect::Square : PictureAspect::Vga4x3;
  settings.fullscreen = options.fullscreen;
  settings.keys = options.keys;
  settings.capture_dir = options.capture_dir;
  std::string why_not;
  std::unique_ptr<WindowHost> window = WindowHost::Open(std::move(settings), why_not);
  if (!window) std::cerr << program_name << ": " << why_not << "; running headless\n";
  return window;
}

std::string WindowHotkeysHelp() {
  return "In a window (never passed to the program):\n"
         "  Alt+Enter              toggle fullscreen\n"
         "  Ctrl+F5                save a screenshot into the capture directory\n"
         "  Alt+Pause              pause and resume\n"
         "  Alt+F12                fast-forward while held\n"
         "Ctrl+Break (Ctrl+Pause) and Ctrl+C are the PC's Ctrl-Break; closing the window\n"
         "ends the program with exit status 255.\n";
}

}  // namespace platform
