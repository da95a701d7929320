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

#include "platform/capture/dac.h"
#include "platform/host/key_mapping.h"
#include "platform/host/window_display.h"
#include "x11_display_loss.h"

namespace platform {

// The key mapping numbers keys as USB HID usages; SDL's scancodes are the same numbers.
static_assert(SDL_SCANCODE_A == key_usage::kA && SDL_SCANCODE_1 == key_usage::k1 &&
              SDL_SCANCODE_RETURN == key_usage::kEnter && SDL_SCANCODE_F12 == key_usage::kF12 &&
              SDL_SCANCODE_PAUSE == key_usage::kPause && SDL_SCANCODE_UP == key_usage::kUp &&
              SDL_SCANCODE_KP_7 == key_usage::kKeypad7 && SDL_SCANCODE_LSHIFT == key_usage::kLeftShift);

namespace {

// Room left on the desktop for the window's title bar when choosing its first size.
constexpr int kTitleBarAllowance = 32;

std::int64_t WallNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

KeyModifiers ModifiersOf(Uint16 mod) {
  KeyModifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & (KMOD_ALT | KMOD_MODE)) != 0;
  m.caps_lock = (mod & KMOD_CAPS) != 0;
  m.num_lock = (mod & KMOD_NUM) != 0;
  return m;
}

// The byte at 0040:0017 for the modifiers as they stand.
Byte ShiftFlagsOf(Uint16 mod) {
  Byte flags = 0;
  if (mod & KMOD_RSHIFT) flags |= 0x01;
  if (mod & KMOD_LSHIFT) flags |= 0x02;
  if (mod & KMOD_CTRL) flags |= 0x04;
  if (mod & KMOD_ALT) flags |= 0x08;
  if (mod & KMOD_SCROLL) flags |= 0x10;
  if (mod & KMOD_NUM) flags |= 0x20;
  if (mod & KMOD_CAPS) flags |= 0x40;
  return flags;
}

bool IsModifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

Uint32 ScreenColour(const Rgb6& c) {
  return 0xFF000000u | (Uint32{Dac6To8(c.r)} << 16) | (Uint32{Dac6To8(c.g)} << 8) | Uint32{Dac6To8(c.b)};
}

class SdlWindow final : public WindowDisplay {
 public:
  explicit SdlWindow(WindowDisplaySettings settings) : settings_(std::move(settings)) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override {
    // A lost display takes the window with it; asking the library to close it would only
    // talk to a dead connection.
    if (X11DisplayLost()) return;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool open(std::string& why_not);
  void wake() override {
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
  }
  std::string run(WindowControls& controls) override;

 private:
  // What a pass of events leaves for the loop to do.
  enum class Next { Go, Close };
  Next handle(const SDL_Event& event, WindowControls& controls);
  void set_mouse(WindowControls& controls);
  void upload();
  void present();
  void set_fullscreen(bool on);
  void set_title(const WindowStatus& status);

  const WindowDisplaySettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Uint32 wake_event_ = 0;

  SDL_Texture* texture_ = nullptr;  // the picture at its own size, in colour
  WindowFrame incoming_;            // the frame just taken
  WindowFrame shown_;               // the frame in the texture
  std::array<Uint32, 256> colours_{};
  std::vector<Uint32> rows_;        // changed rows in colour, on their way to the texture
  bool cursor_shown_ = false;
  bool fullscreen_ = false;
  int windowed_width_ = 0;
  int windowed_height_ = 0;
  std::string shown_title_;
  WindowStatus status_;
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
  // A software OpenGL (llvmpipe) draws the one textured quad a frame faster alone than
  // with its rasterizer threads, whose hand-offs cost more than they share out.
  setenv("LP_NUM_THREADS", "0", 0);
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
  // A vsync'd renderer presents whole frames; a software one where there is nothing better.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    why_not = std::string("cannot draw in a window: ") + SDL_GetError();
    return false;
  }
  // After the renderer: making one may remake the window.
  WatchX11DisplayLoss(window_);
  // The program's pointer is hidden until its mouse driver shows it.
  SDL_ShowCursor(SDL_DISABLE);
  present();
  return true;
}

std::string SdlWindow::run(WindowControls& controls) {
  const std::int64_t frame_ns = static_cast<std::int64_t>(RetraceTimeNs(1));
  std::int64_t next_present_ns = 0;
  for (;;) {
    // Sleep until an event; with a frame waiting, no longer than until it may be shown.
    int timeout_ms = 200;
    if (frame_waiting_ || redraw_)
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, (next_present_ns - WallNowNs() + 999'999) / 1'000'000));
    SDL_Event event;
    Next next = Next::Go;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
      next = handle(event, controls);
      while (next == Next::Go && SDL_PollEvent(&event)) next = handle(event, controls);
    }
    if (X11DisplayLost()) return "the connection to the display was lost, or the window destroyed";
    if (next == Next::Close) return {};

    const WindowStatus status = controls.status();
    if (status.ended && (settings_.close_at_end || closing_ || status.stopped)) return {};
    if (status != status_) set_title(status);

    // At most one picture per retrace period: a fast-forward changes the screen far more
    // often than any monitor shows.
    const std::int64_t now = WallNowNs();
    if ((frame_waiting_ || redraw_) && !closing_ && now >= next_present_ns) {
      if (frame_waiting_ && controls.take_frame(incoming_)) {
        upload();
        redraw_ = true;
      }
      frame_waiting_ = false;
      if (redraw_) {
        present();
        redraw_ = false;
        next_present_ns = now + frame_ns;
      }
    }
  }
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
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) controls.set_fast_forward(false);
      redraw_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = event.key.keysym;
      const bool down = event.type == SDL_KEYDOWN;
      controls.set_shift_flags(ShiftFlagsOf(static_cast<Uint16>(SDL_GetModState())));
      if (status_.ended) {
        // Any key ends the window once the program has ended.
        if (down && !IsModifier(key.scancode)) return Next::Close;
        break;
      }
      const KeyAction action = controls.key_event(key.scancode, ModifiersOf(key.mod), down, event.key.repeat != 0);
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
  int window_width = 1;
  int window_height = 1;
  int width = 1;
  int height = 1;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  // Window coordinates to the renderer's pixels, which differ on a high-density screen.
  x = x * width / std::max(window_width, 1);
  y = y * height / std::max(window_height, 1);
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

// Into the texture, only the rows that changed; all of them for a new size or palette.
void SdlWindow::upload() {
  const ScreenPicture& next = incoming_.picture;
  const ScreenPicture& old = shown_.picture;
  if (incoming_.pointer_shown != cursor_shown_) {
    cursor_shown_ = incoming_.pointer_shown;
    SDL_ShowCursor(cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }
  const bool new_size = !texture_ || next.width != old.width || next.height != old.height;
  if (new_size) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, next.width,
                                 next.height);
    if (!texture_) {
      std::cerr << settings_.title << ": cannot draw the picture: " << SDL_GetError() << "\n";
      return;
    }
    // One nearest-neighbour step to the window: every pixel a sharp block.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  if (new_size || next.palette != old.palette)
    for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = ScreenColour(next.palette[i]);
  const RowSpan rows = ChangedRows(old, next);
  if (!rows.empty()) {
    const auto width = static_cast<std::size_t>(next.width);
    rows_.resize(static_cast<std::size_t>(rows.end - rows.first) * width);
    const Byte* source = &next.pixels[static_cast<std::size_t>(rows.first) * width];
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = colours_[source[i]];
    const SDL_Rect rect{0, rows.first, next.width, rows.end - rows.first};
    SDL_UpdateTexture(texture_, &rect, rows_.data(), next.width * static_cast<int>(sizeof(Uint32)));
  }
  std::swap(shown_, incoming_);
}

// The picture, and black bars where it doesn't reach: every window pixel drawn once.
void SdlWindow::present() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  const PictureLayout layout =
      texture_ ? FitPicture(width, height, shown_.picture.width, shown_.picture.height, settings_.aspect)
               : PictureLayout{};
  if (layout.width <= 0 || layout.height <= 0) {
    SDL_RenderClear(renderer_);
  } else {
    // Left or top, then right or bottom; one pair is empty.
    const SDL_Rect bars[] = {
        {0, 0, layout.x, height},
        {layout.x + layout.width, 0, width - layout.x - layout.width, height},
        {0, 0, width, layout.y},
        {0, layout.y + layout.height, width, height - layout.y - layout.height},
    };
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
  }
  SDL_RenderPresent(renderer_);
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
  redraw_ = true;
}

void SdlWindow::set_title(const WindowStatus& status) {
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
