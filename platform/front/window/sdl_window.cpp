// The window module: the one place that holds the window library. It draws the frames
// that the hand-over gives and passes the window's events back to it.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/capture/dac.h"
#include "platform/run/key_table.h"
#include "platform/run/real_time_pacer.h"
#include "platform/front/window/sound_queue.h"
#include "platform/front/window/window_display.h"
#include "x11_window.h"

namespace platform {

// The key mapping numbers keys as USB HID usages; SDL's scancodes are the same numbers.
static_assert(SDL_SCANCODE_A == key_usage::kA && SDL_SCANCODE_1 == key_usage::k1 &&
              SDL_SCANCODE_RETURN == key_usage::kEnter && SDL_SCANCODE_F12 == key_usage::kF12 &&
              SDL_SCANCODE_PAUSE == key_usage::kPause && SDL_SCANCODE_UP == key_usage::kUp &&
              SDL_SCANCODE_KP_7 == key_usage::kKeypad7 && SDL_SCANCODE_LSHIFT == key_usage::kLeftShift);

namespace {

// Room left on the desktop for the window's title bar when choosing its first size.
constexpr int kTitleBarAllowance = 32;

// The modifiers held and the locks on, as the key table takes them.
ShiftState ShiftStateOf(Uint16 mod) {
  ShiftState state;
  state.left_shift = (mod & KMOD_LSHIFT) != 0;
  state.right_shift = (mod & KMOD_RSHIFT) != 0;
  state.ctrl = (mod & KMOD_CTRL) != 0;
  state.alt = (mod & (KMOD_ALT | KMOD_MODE)) != 0;
  state.scroll_lock = (mod & KMOD_SCROLL) != 0;
  state.num_lock = (mod & KMOD_NUM) != 0;
  state.caps_lock = (mod & KMOD_CAPS) != 0;
  return state;
}

bool IsModifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

// The sound library's ALSA back end prints its failures (no sound card, say) on standard
// error itself; the window says once why it has no sound instead.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
  dlclose(alsa);
}

Uint32 CanvasColour(const SDL_PixelFormat* format, const Rgb6& c) {
  return SDL_MapRGB(format, Dac6To8(c.r), Dac6To8(c.g), Dac6To8(c.b));
}

class SdlWindow final : public WindowDisplay {
 public:
  explicit SdlWindow(WindowDisplaySettings settings) : settings_(std::move(settings)) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override {
    if (wake_fd_ >= 0) close(wake_fd_);
    if (sound_ != 0) SDL_CloseAudioDevice(sound_);
    // A lost display takes the window with it; asking the library to close it would only
    // talk to a dead connection.
    if (X11DisplayLost()) return;
    if (canvas_ && canvas_ != surface_) SDL_FreeSurface(canvas_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool open(std::string& why_not);
  // The program's thread wakes the window through a descriptor of its own when the window
  // sleeps on the X connection, so that it never calls into the X library: that thread
  // would meet a broken connection in Xlib's handlers, which end the process.
  void wake() override {
    if (x_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
      return;
    }
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }
  std::string run(WindowControls& controls) override;
  // The program's thread: the sound library's queue is its own to lock.
  void play_sound(const std::int16_t* samples, std::size_t count) override {
    if (sound_ == 0) return;
    const SoundQueueStep step = NextSoundBlock(SDL_GetQueuedAudioSize(sound_) / sizeof(std::int16_t), count);
    if (step.drop) return;
    static constexpr std::array<std::int16_t, kSoundLeadInSamples> kSilence{};
    if (step.lead_in > 0) SDL_QueueAudio(sound_, kSilence.data(), static_cast<Uint32>(step.lead_in * sizeof(std::int16_t)));
    SDL_QueueAudio(sound_, samples, static_cast<Uint32>(count * sizeof(std::int16_t)));
  }

 private:
  void open_sound();
  // What a pass of events leaves for the loop to do.
  enum class Next { Go, Close };
  bool wait_for_events(int timeout_ms, SDL_Event& event);
  Next handle(const SDL_Event& event, WindowControls& controls);
  void set_mouse(WindowControls& controls);
  void upload();
  bool lay_out();
  void draw_rows(int first, int end);
  void present();
  void set_fullscreen(bool on);
  void set_title(const SessionStatus& status);

  const WindowDisplaySettings settings_;
  SDL_Window* window_ = nullptr;
  Uint32 wake_event_ = 0;
  SDL_AudioDeviceID sound_ = 0;  // 0: no sound
  int x_fd_ = -1;    // the X connection, when the window is an X window
  int wake_fd_ = -1;  // an event counter that the program's thread adds to

  // The window's own pixels, drawn by the processor: only what changes is drawn and sent
  // to the display, which costs far less than a graphics driver redrawing the whole
  // window each frame when that driver is itself software.
  SDL_Surface* surface_ = nullptr;  // the window's surface
  SDL_Surface* canvas_ = nullptr;   // where we draw: the surface, or a 32-bit copy of it
  PictureLayout layout_;
  std::vector<int> source_x_;       // the screen column shown at each picture column
  std::vector<Uint32> row_;         // one picture row in the canvas's colours
  std::array<Uint32, 256> colours_{};
  std::vector<SDL_Rect> dirty_;     // drawn since the last present
  bool lay_out_ = true;             // the window or the picture changed size
  WindowFrame incoming_;            // the frame just taken
  WindowFrame shown_;               // the frame drawn
  bool cursor_shown_ = false;
  bool fullscreen_ = false;
  int windowed_width_ = 0;
  int windowed_height_ = 0;
  std::string shown_title_;
  SessionStatus status_;
  bool frame_waiting_ = true;  // the hand-over may have a frame
  bool redraw_ = true;
  bool closing_ = false;       // the user closed the window before the program ended
};

bool SdlWindow::open(std::string& why_not) {
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool x = x_display && *x_display;
  const bool wayland = wayland_display && *wayland_display;
  // Only the desktop's own display: not a console framebuffer or an offscreen one, which
  // SDL would try next. SDL_VIDEODRIVER in the environment still has the last word.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x && wayland ? "x11,wayland" : x ? "x11" : "wayland");
  // The window's pixels in the X server's shared memory, not through a graphics driver:
  // the window draws only what changes itself.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The host's own signal handlers stop the machine; SDL's would only post a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why_not = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  wake_event_ = SDL_RegisterEvents(1);

  SDL_Rect usable{0, 0, 1280, 960 + kTitleBarAllowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  const WindowSize size = InitialWindowSize(usable.w, usable.h - kTitleBarAllowance, settings_.aspect);
  windowed_width_ = size.width;
  windowed_height_ = size.height;
  fullscreen_ = settings_.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  shown_title_ = settings_.title;
  window_ = SDL_CreateWindow(shown_title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (!window_) {
    why_not = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 100);
  // The program's pointer is hidden until its mouse driver shows it.
  SDL_ShowCursor(SDL_DISABLE);
  if (!lay_out()) {
    why_not = std::string("cannot draw in a window: ") + SDL_GetError();
    return false;
  }
  if (fullscreen_) X11FollowWithoutWindowManager(window_);
  open_sound();
  // Once the window has its surface, which may have made it anew.
  if (WatchX11DisplayLoss(window_)) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ >= 0) x_fd_ = X11ConnectionFd(window_);
  }
  present();
  return true;
}

// The sound device: 48 kHz mono, as the run makes it, played from a queue that the
// program's thread fills (sound_queue.h); a small buffer keeps the latency low. Without a
// device the window goes on silent, and says so.
void SdlWindow::open_sound() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::cerr << settings_.title << ": no sound: " << SDL_GetError() << "\n";
    return;
  }
  QuietAlsa();
  SDL_AudioSpec wanted{};
  wanted.freq = 48'000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 256;  // 5.3 ms
  SDL_AudioSpec given{};
  sound_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &given, 0);
  if (sound_ == 0) {
    std::cerr << settings_.title << ": no sound: " << SDL_GetError() << "\n";
    return;
  }
  SDL_PauseAudioDevice(sound_, 0);  // plays silence until samples come
}

std::string SdlWindow::run(WindowControls& controls) {
  const std::int64_t frame_ns = static_cast<std::int64_t>(RetraceTimeNs(1));
  std::int64_t next_present_ns = 0;
  for (;;) {
    // Sleep until an event; with a frame waiting, no longer than until it may be shown.
    int timeout_ms = 200;
    if ((frame_waiting_ || redraw_) && !closing_)
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, (next_present_ns - SteadyNowNs() + 999'999) / 1'000'000));
    SDL_Event event;
    Next next = Next::Go;
    if (wait_for_events(timeout_ms, event)) next = handle(event, controls);
    while (next == Next::Go && SDL_PollEvent(&event)) next = handle(event, controls);
    if (X11DisplayLost()) return "the connection to the display was lost, or the window destroyed";
    if (next == Next::Close) return {};

    const SessionStatus status = controls.status();
    // After the end a stop signal closes the window as closing it would.
    if (status.ended && (settings_.close_at_end || closing_ || status.stop_asked)) return {};
    if (status != status_) set_title(status);

    // At most one picture per retrace period: a fast-forward changes the screen far more
    // often than any monitor shows.
    const std::int64_t now = SteadyNowNs();
    if ((frame_waiting_ || redraw_) && !closing_ && now >= next_present_ns) {
      if (frame_waiting_ && controls.take_frame(incoming_)) upload();
      frame_waiting_ = false;
      if (lay_out_ && !lay_out()) std::cerr << settings_.title << ": cannot draw: " << SDL_GetError() << "\n";
      if (!dirty_.empty()) {
        present();
        next_present_ns = now + frame_ns;
      }
      redraw_ = false;
    }
  }
}

// Sleeps until an event or a wake, at most `timeout_ms`. True when `event` holds one.
bool SdlWindow::wait_for_events(int timeout_ms, SDL_Event& event) {
  if (x_fd_ < 0) return SDL_WaitEventTimeout(&event, timeout_ms) != 0;
  // Events that Xlib has already read are no longer on the connection: take them first.
  SDL_PumpEvents();
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    pollfd fds[] = {{x_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    poll(fds, 2, timeout_ms);
  }
  std::uint64_t wakes = 0;
  if (read(wake_fd_, &wakes, sizeof wakes) == static_cast<ssize_t>(sizeof wakes)) frame_waiting_ = true;
  return false;
}

SdlWindow::Next SdlWindow::handle(const SDL_Event& event, WindowControls& controls) {
  if (event.type == wake_event_) {
    frame_waiting_ = true;
    return Next::Go;
  }
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as a stop signal does; after the end, it
      // only closes.
      if (status_.ended) return Next::Close;
      closing_ = true;
      SDL_HideWindow(window_);
      controls.stop();
      break;
    case SDL_SYSWMEVENT:
      NoteX11Event(event);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          controls.set_fast_forward(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          lay_out_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          dirty_.assign(1, SDL_Rect{0, 0, surface_ ? surface_->w : 0, surface_ ? surface_->h : 0});
          break;
        default:
          break;
      }
      redraw_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = event.key.keysym;
      const bool down = event.type == SDL_KEYDOWN;
      controls.set_shift_state(ShiftStateOf(static_cast<Uint16>(SDL_GetModState())));
      if (status_.ended) {
        // Any key ends the window once the program has ended.
        if (down && !IsModifier(key.scancode)) return Next::Close;
        break;
      }
      const KeyAction action = controls.key_event(key.scancode, ShiftStateOf(key.mod), down, event.key.repeat != 0);
      if (action == KeyAction::ToggleFullscreen) set_fullscreen(!fullscreen_);
      if (action == KeyAction::Screenshot) controls.save_screenshot(settings_.capture_dir, settings_.title);
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      set_mouse(controls);
      break;
    default:
      break;
  }
  return Next::Go;
}

// The pointer over the picture, in the picture's pixels, held at its edges.
void SdlWindow::set_mouse(WindowControls& controls) {
  int x = 0;
  int y = 0;
  const Uint32 buttons = SDL_GetMouseState(&x, &y);
  int width = 1;
  int height = 1;
  SDL_GetWindowSize(window_, &width, &height);
  Machine::MouseInput input;
  input.picture_width = shown_.picture.width > 0 ? shown_.picture.width : kScreenWidth;
  input.picture_height = shown_.picture.height > 0 ? shown_.picture.height : kScreenHeight;
  const PictureLayout layout = FitPicture(width, height, input.picture_width, input.picture_height, settings_.aspect);
  if (layout.width > 0 && layout.height > 0) {
    input.x = std::clamp((x - layout.x) * input.picture_width / layout.width, 0, input.picture_width - 1);
    input.y = std::clamp((y - layout.y) * input.picture_height / layout.height, 0, input.picture_height - 1);
  }
  input.buttons = static_cast<Word>(((buttons & SDL_BUTTON_LMASK) ? 1u : 0u) | ((buttons & SDL_BUTTON_RMASK) ? 2u : 0u) |
                                    ((buttons & SDL_BUTTON_MMASK) ? 4u : 0u));
  controls.set_mouse_input(input);
}

// Draws what changed: the rows that differ, or everything for a new size or palette.
void SdlWindow::upload() {
  const ScreenPicture& next = incoming_.picture;
  const ScreenPicture& old = shown_.picture;
  if (incoming_.pointer_shown != cursor_shown_) {
    cursor_shown_ = incoming_.pointer_shown;
    SDL_ShowCursor(cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }
  const RowSpan rows = ChangedRows(old, next);
  const bool new_size = next.width != old.width || next.height != old.height;
  const bool new_palette = next.palette != old.palette;
  std::swap(shown_, incoming_);
  if (new_size) {
    lay_out_ = true;  // lays out and draws it all
    return;
  }
  if (new_palette && canvas_)
    for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = CanvasColour(canvas_->format, shown_.picture.palette[i]);
  if (!rows.empty() && !lay_out_) draw_rows(rows.first, rows.end);
}

// Takes the window's surface as it is now, lays the picture out in it, and draws all.
bool SdlWindow::lay_out() {
  lay_out_ = false;
  if (canvas_ && canvas_ != surface_) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return false;
  canvas_ = surface_;
  if (surface_->format->BytesPerPixel != sizeof(Uint32)) {
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!canvas_) return false;
  }
  const ScreenPicture& picture = shown_.picture;
  for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = CanvasColour(canvas_->format, picture.palette[i]);
  SDL_FillRect(canvas_, nullptr, SDL_MapRGB(canvas_->format, 0, 0, 0));
  dirty_.assign(1, SDL_Rect{0, 0, canvas_->w, canvas_->h});
  layout_ = picture.width > 0 ? FitPicture(canvas_->w, canvas_->h, picture.width, picture.height, settings_.aspect)
                              : PictureLayout{};
  if (layout_.width <= 0 || layout_.height <= 0) return true;
  source_x_.resize(static_cast<std::size_t>(layout_.width));
  for (int x = 0; x < layout_.width; ++x)
    source_x_[static_cast<std::size_t>(x)] = x * picture.width / layout_.width;
  row_.resize(static_cast<std::size_t>(layout_.width));
  draw_rows(0, picture.height);
  dirty_.assign(1, SDL_Rect{0, 0, canvas_->w, canvas_->h});
  return true;
}

// Screen rows [first, end) into the canvas, each pixel a sharp block (nearest neighbour),
// and their rectangle into the part to present.
void SdlWindow::draw_rows(int first, int end) {
  const ScreenPicture& picture = shown_.picture;
  if (layout_.width <= 0 || layout_.height <= 0 || !canvas_) return;
  // The picture rows whose screen row (y * height / layout height) falls in [first, end).
  const int top = (first * layout_.height + picture.height - 1) / picture.height;
  const int bottom = (end * layout_.height + picture.height - 1) / picture.height;
  const auto width = static_cast<std::size_t>(picture.width);
  int built = -1;
  for (int y = top; y < bottom; ++y) {
    const int source = y * picture.height / layout_.height;
    if (source != built) {
      const Byte* pixels = &picture.pixels[static_cast<std::size_t>(source) * width];
      for (std::size_t x = 0; x < row_.size(); ++x) row_[x] = colours_[pixels[source_x_[x]]];
      built = source;
    }
    auto* line = static_cast<Byte*>(canvas_->pixels) + static_cast<std::ptrdiff_t>(layout_.y + y) * canvas_->pitch;
    std::memcpy(reinterpret_cast<Uint32*>(line) + layout_.x, row_.data(), row_.size() * sizeof(Uint32));
  }
  if (bottom > top) dirty_.push_back(SDL_Rect{layout_.x, layout_.y + top, layout_.width, bottom - top});
}

// Sends what was drawn to the display.
void SdlWindow::present() {
  if (canvas_ != surface_)
    for (SDL_Rect rect : dirty_) SDL_BlitSurface(canvas_, &rect, surface_, &rect);
  if (SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size())) != 0) lay_out_ = true;
  dirty_.clear();
}

void SdlWindow::set_fullscreen(bool on) {
  if (on) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  if (SDL_SetWindowFullscreen(window_, on ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : Uint32{0}) != 0) {
    std::cerr << settings_.title << ": cannot switch fullscreen: " << SDL_GetError() << "\n";
    return;
  }
  fullscreen_ = on;
  // Without a window manager nobody gives the window its size back: ask for it, so that
  // the picture is laid out for the window again instead of staying at fullscreen scale.
  if (!on) SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
  X11FollowWithoutWindowManager(window_);
  lay_out_ = true;
  redraw_ = true;
}

void SdlWindow::set_title(const SessionStatus& status) {
  status_ = status;
  const std::string title = WindowTitle(settings_.title, status);
  if (title == shown_title_) return;
  shown_title_ = title;
  SDL_SetWindowTitle(window_, shown_title_.c_str());
}

}  // namespace

}  // namespace platform

extern "C" __attribute__((visibility("default"))) platform::WindowDisplay* lumarc_open_window_display(
    const platform::WindowDisplaySettings& settings, std::string& why_not) {
  auto window = std::make_unique<platform::SdlWindow>(settings);
  if (!window->open(why_not)) return nullptr;
  return window.release();
}
