// The window host end to end: demo in a real window on a virtual X server, driven by a key
// script, its window read back over X and compared with the headless snapshot of the same
// frame; the whole show played in a window; and the close of the window ending the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include "capture_files.h"
#include "wav_file.h"
#include "platform/front/window/geometry.h"
// After the test framework: Xlib's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A child process, killed if it is still running when this goes.
class Child {
 public:
  // Runs `args` with `env`; its standard output and error go to the files given, and
  // `fd3`, when not -1, becomes its descriptor 3.
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out_path,
        const std::string& err_path, int fd3 = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  void signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }

  // The exit status, or nothing when it is still running after `timeout`. -1 for a signal.
  std::optional<int> wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  pid_t pid_ = -1;
};

// The environment of this process with DISPLAY set to `display`, no Wayland display, and
// none of the video library's own choices of driver. The sound goes to the sound library's
// dummy device, as a test machine may have no sound card, unless `sound` says where.
std::vector<std::string> EnvironmentWithDisplay(const std::string& display,
                                                const std::vector<std::string>& sound = {"SDL_AUDIODRIVER=dummy"}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_RENDER_DRIVER=", 0) == 0 ||
        entry.rfind("SDL_AUDIODRIVER=", 0) == 0 || entry.rfind("SDL_DISKAUDIO", 0) == 0 ||
        (!display.empty() && entry.rfind("ASAN_OPTIONS=", 0) == 0))
      continue;
    env.push_back(entry);
  }
  if (!display.empty()) {
    env.insert(env.end(), sound.begin(), sound.end());
    env.push_back("DISPLAY=" + display);
    // In a sanitizer build: the X and D-Bus libraries that SDL loads leave a few hundred
    // bytes at exit, in libraries already unloaded when the leak check could name them.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
  }
  return env;
}

// The raw 16-bit samples that the sound library's disk device wrote.
std::vector<std::int16_t> ReadRawSamples(const std::string& path) {
  const std::string bytes = testing_support::ReadText(path);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<std::int16_t> WithoutZeros(const std::vector<std::int16_t>& samples) {
  std::vector<std::int16_t> sound;
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(sound), [](std::int16_t s) { return s != 0; });
  return sound;
}

// How many of `played` follow `recorded` in order, where whole stretches of `recorded` may be
// missing from `played` (blocks that a window running behind left out): each stretch of
// `played` must be found, sample for sample, further on in `recorded`.
std::size_t PlayedInOrder(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& recorded) {
  constexpr std::size_t kStretch = 64;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < played.size()) {
    if (j < recorded.size() && played[i] == recorded[j]) {
      ++i;
      ++j;
      continue;
    }
    const std::size_t length = std::min(kStretch, played.size() - i);
    const auto next = std::search(recorded.begin() + static_cast<std::ptrdiff_t>(std::min(j, recorded.size())),
                                  recorded.end(), played.begin() + static_cast<std::ptrdiff_t>(i),
                                  played.begin() + static_cast<std::ptrdiff_t>(i + length));
    if (next == recorded.end()) break;
    j = static_cast<std::size_t>(next - recorded.begin());
  }
  return i;
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // row by row, three bytes a pixel
};

std::optional<RgbImage> ReadPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 3u);
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) return std::nullopt;
  return result;
}

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A GIF's frames and the sum of their delays in hundredths of a second; nothing (and a
// test failure) when the file is not a whole, valid GIF.
struct GifLength {
  int frames = 0;
  int delay_cs = 0;
};
std::optional<GifLength> ReadGifLength(const std::string& file) {
  const testing_support::GifFile gif = testing_support::SlurpGif(file);
  if (!gif) return std::nullopt;
  GifLength length{gif->ImageCount, 0};
  for (int i = 0; i < gif->ImageCount; ++i) length.delay_cs += testing_support::DelayCs(gif.get(), i);
  return length;
}

// A virtual X server on a display number that it picks itself, for the whole suite.
class WindowXvfbTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (FindOnPath("Xvfb").empty()) return;
    dir_ = "window-xvfb-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    server_ = StartXvfb(dir_ + "/xvfb.log", display_);
  }

  // A virtual X server of its own; `display` is set once it takes connections.
  static Child* StartXvfb(const std::string& log, std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    Child* server = new Child({FindOnPath("Xvfb"), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                              EnvironmentWithDisplay(""), "/dev/null", log, fds[1]);
    close(fds[1]);
    // Xvfb writes its display number to descriptor 3 once it takes connections.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&ready, 1, 200) <= 0) continue;
      char buffer[16];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // Appended to ":" in place: g++ 12 warns falsely (-Wrestrict) about the temporary that
    // ":" + substr(...) would insert into.
    const std::size_t end = number.find('\n');
    if (end != std::string::npos) display.assign(":").append(number, 0, end);
    return server;
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    if (!dir_.empty() && !testing::UnitTest::GetInstance()->Failed()) std::filesystem::remove_all(dir_);
  }

  void SetUp() override {
    if (FindOnPath("Xvfb").empty()) {
      // On a CI machine the test must run: a missing Xvfb is a broken setup there.
      const char* ci = std::getenv("CI");
      if (ci && *ci) FAIL() << "Xvfb is not installed, and CI is set (scripts/install-deps.sh installs it)";
      GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start: " << testing_support::ReadText(dir_ + "/xvfb.log");
    XSetErrorHandler(IgnoreXErrors);
    x_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(x_, nullptr) << "cannot connect to " << display_;
  }

  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }

  // The largest window shown on the screen: the program's (there is no window manager).
  Window find_window(int& width, int& height) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    width = height = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(x_, children[i], &a)) continue;
      if (a.map_state != IsViewable || a.c_class != InputOutput) continue;
      if (a.width * a.height > width * height) {
        found = children[i];
        width = a.width;
        height = a.height;
      }
    }
    if (children) XFree(children);
    return found;
  }
  Window find_window() {
    int width = 0;
    int height = 0;
    return find_window(width, height);
  }

  // How many screen pixels the window shows differently from `expected` (a picture of the
  // screen at its own size), each read at the centre of its block in the 4:3 picture; -1
  // when there is no window yet.
  int mismatches(const RgbImage& expected, std::string& first) {
    int width = 0;
    int height = 0;
    Window window = find_window(width, height);
    if (!window) return -1;
    XImage* image = XGetImage(x_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image) return -1;
    const int w = expected.width;
    const int h = expected.height;
    const platform::PictureLayout layout = platform::FitPicture(width, height, w, h, platform::PictureAspect::Vga4x3);
    const int red_shift = ShiftOf(image->red_mask);
    const int green_shift = ShiftOf(image->green_mask);
    const int blue_shift = ShiftOf(image->blue_mask);
    int wrong = 0;
    first.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int wx = layout.x + (2 * x + 1) * layout.width / (2 * w);
        const int wy = layout.y + (2 * y + 1) * layout.height / (2 * h);
        const unsigned long pixel = XGetPixel(image, wx, wy);
        const unsigned long r = (pixel & image->red_mask) >> red_shift;
        const unsigned long g = (pixel & image->green_mask) >> green_shift;
        const unsigned long b = (pixel & image->blue_mask) >> blue_shift;
        const unsigned char* want = &expected.rgb[static_cast<std::size_t>(y * w + x) * 3u];
        if (r != want[0] || g != want[1] || b != want[2]) {
          if (wrong++ == 0) {
            std::ostringstream where;
            where << "screen (" << x << "," << y << ") at window (" << wx << "," << wy << ") is " << r << "," << g
                  << "," << b << ", expected " << int{want[0]} << "," << int{want[1]} << "," << int{want[2]}
                  << "; window " << width << "x" << height;
            first = where.str();
          }
        }
      }
    }
    XDestroyImage(image);
    return wrong;
  }

  void close_window() {
    Window window = find_window();
    ASSERT_NE(window, 0u);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &event);
    XFlush(x_);
  }

  // The program's window's title; empty when there is none.
  std::string window_title() {
    Window window = find_window();
    char* name = nullptr;
    if (!window || !XFetchName(x_, window, &name) || !name) return {};
    std::string title = name;
    XFree(name);
    return title;
  }

  // Presses or lets go of the key of `keysym` in the program's window.
  void send_key(KeySym keysym, bool press) {
    Window window = find_window();
    ASSERT_NE(window, 0u);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = x_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(x_);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(x_, keysym);
    XSendEvent(x_, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(x_);
  }

  // Waits until the window's title holds `part`; false after `timeout`.
  bool wait_for_title(const std::string& part, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (window_title().find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static std::string path(const std::string& name) { return dir_ + "/" + name; }

  static std::string dir_;
  static std::string display_;
  static Child* server_;
  Display* x_ = nullptr;
};

std::string WindowXvfbTest::dir_;
std::string WindowXvfbTest::display_;
Child* WindowXvfbTest::server_ = nullptr;

TEST_F(WindowXvfbTest, ScriptedKeysLeadToTheHeadlessFrameInAnyWindowSizeAndClosingEndsAtOnce) {
  // Enter at 100 ms cuts the melt short; Space ends the first wait. At the second wait
  // the headless run saves its snapshot and ends, the windowed one waits for the user.
  const std::string keys = "Enter@100ms,Space";
  const std::string shots = path("shots");
  {
    Child headless({LUMARC_DEMO, "--headless", "--keys", keys, "--snapshot", shots}, EnvironmentWithDisplay(""),
                   path("headless.out"), path("headless.err"));
    ASSERT_TRUE(headless.started());
    ASSERT_TRUE(headless.wait_for(std::chrono::seconds(60)).has_value());
  }
  const std::optional<RgbImage> expected = ReadPng(shots + "/wait-02.png");
  ASSERT_TRUE(expected) << testing_support::ReadText(path("headless.err"));
  ASSERT_EQ(expected->width, 320);
  ASSERT_EQ(expected->height, 200);

  Child demo({LUMARC_DEMO, "--keys", keys}, EnvironmentWithDisplay(display_), path("window.out"),
             path("window.err"));
  ASSERT_TRUE(demo.started());
  int wrong = -1;
  std::string first;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    wrong = mismatches(*expected, first);
    if (wrong == 0) break;
    ASSERT_FALSE(demo.wait_for(std::chrono::milliseconds(200)).has_value()) << testing_support::ReadText(path("window.err"));
  }
  ASSERT_EQ(wrong, 0) << (wrong < 0 ? "no window was shown" : first) << "\n" << testing_support::ReadText(path("window.err"));

  // Into fullscreen and back (Alt+Enter): without a window manager the window gets its
  // size back, and the picture is laid out for it each time.
  int width = 0;
  int height = 0;
  find_window(width, height);
  const int windowed_width = width;
  const int windowed_height = height;
  for (const bool fullscreen : {true, false}) {
    SCOPED_TRACE(fullscreen ? "fullscreen" : "windowed again");
    send_key(XK_Alt_L, true);
    send_key(XK_Return, true);
    send_key(XK_Return, false);
    send_key(XK_Alt_L, false);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      find_window(width, height);
      const bool laid_out = fullscreen ? width == 1280 && height == 1024
                                       : width == windowed_width && height == windowed_height;
      if (laid_out && mismatches(*expected, first) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(mismatches(*expected, first), 0) << first;
    if (fullscreen) {
      EXPECT_EQ(width, 1280);
      EXPECT_EQ(height, 1024);
    } else {
      EXPECT_EQ(width, windowed_width);
      EXPECT_EQ(height, windowed_height);
    }
  }

  close_window();
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value()) << "the program did not end when its window closed";
  EXPECT_EQ(*code, 255);
  EXPECT_EQ(testing_support::ReadText(path("window.out")), "") << "no closing notice after a close";
  EXPECT_EQ(testing_support::ReadText(path("window.err")), "");
}

TEST_F(WindowXvfbTest, TheWholeShowPlaysInAWindowWithScriptedKeys) {
  // At native speed only the show's pauses take time: about ten seconds.
  Child demo({LUMARC_DEMO, "--close-at-end", "--speed", "max", "--keys", "Enter@100ms,Space*9"}, EnvironmentWithDisplay(display_),
             path("show.out"), path("show.err"));
  ASSERT_TRUE(demo.started());
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(90));
  ASSERT_TRUE(code.has_value()) << "the show did not end";
  EXPECT_EQ(*code, 0) << testing_support::ReadText(path("show.err"));
  const std::string notice = testing_support::ReadText(path("show.out"));
  EXPECT_NE(notice.find("Good night."), std::string::npos) << notice;
}

TEST_F(WindowXvfbTest, AfterTheShowTheWindowShowsTheNoticeUntilAKey) {
  const std::string keys = "Enter@100ms,Space*9";
  const std::string shots = path("end-shots");
  {
    Child headless({LUMARC_DEMO, "--headless", "--speed", "max", "--keys", keys, "--snapshot", shots},
                   EnvironmentWithDisplay(""), path("end-headless.out"), path("end-headless.err"));
    ASSERT_TRUE(headless.started());
    ASSERT_TRUE(headless.wait_for(std::chrono::seconds(60)).has_value());
  }
  const std::optional<RgbImage> notice = ReadPng(shots + "/end.png");
  ASSERT_TRUE(notice) << testing_support::ReadText(path("end-headless.err"));
  ASSERT_EQ(notice->width, 720);

  Child demo({LUMARC_DEMO, "--speed", "max", "--keys", keys}, EnvironmentWithDisplay(display_), path("stay.out"),
             path("stay.err"));
  ASSERT_TRUE(demo.started());
  ASSERT_TRUE(wait_for_title("ended with exit status 0", std::chrono::seconds(90)))
      << window_title() << "\n" << testing_support::ReadText(path("stay.err"));
  EXPECT_NE(testing_support::ReadText(path("stay.out")).find("Good night."), std::string::npos);
  // The text screen with the notice, 4:3; only the blinking cursor's cell may differ.
  constexpr int kCursorCell = 9 * 16;
  int wrong = -1;
  std::string first;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    wrong = mismatches(*notice, first);
    if (wrong >= 0 && wrong <= kCursorCell) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(wrong >= 0 && wrong <= kCursorCell) << wrong << " pixels differ; " << first;
  // It stays until a key: the press alone, as the window may be gone before a release.
  EXPECT_FALSE(demo.wait_for(std::chrono::milliseconds(500)).has_value()) << "the window closed by itself";
  if (!find_window()) {
    const std::optional<int> ended = demo.wait_for(std::chrono::seconds(1));
    FAIL() << "the window went; the program " << (ended ? "ended with " + std::to_string(*ended) : "still runs")
           << "\n" << testing_support::ReadText(path("stay.err"));
  }
  send_key(XK_space, true);
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value()) << "a key did not end the window";
  EXPECT_EQ(*code, 0);
}

// Keys held in the window reach the program as the PC's keyboard sends them: KeyHeld sees
// a key held for a second as held for about that second, Shift as well, with the X
// server's auto-repeat off (one press, one release) and on (presses repeated while held).
TEST_F(WindowXvfbTest, AKeyHeldForASecondIsHeldForASecondAsKeyHeldSeesIt) {
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "auto-repeat on" : "auto-repeat off");
    const std::string out = path(repeat ? "held-repeat.out" : "held.out");
    Child probe({LUMARC_KEY_HELD_PROBE, "--close-at-end"}, EnvironmentWithDisplay(display_), out, path("held.err"));
    ASSERT_TRUE(probe.started());
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!find_window() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(find_window(), 0u) << testing_support::ReadText(path("held.err"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const KeySym key : {KeySym{XK_a}, KeySym{XK_Shift_L}}) {
      send_key(key, true);
      const auto let_go = Clock::now() + std::chrono::seconds(1);
      while (repeat && Clock::now() + std::chrono::milliseconds(40) < let_go) {
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        send_key(key, true);  // what the server's auto-repeat sends
      }
      std::this_thread::sleep_until(let_go);
      send_key(key, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    send_key(XK_Escape, true);
    const std::optional<int> code = probe.wait_for(std::chrono::seconds(10));
    ASSERT_TRUE(code.has_value()) << "Esc held did not end the probe";
    EXPECT_EQ(*code, 0) << testing_support::ReadText(path("held.err"));
    std::istringstream lines(testing_support::ReadText(out));
    std::map<std::string, long> down;
    std::map<std::string, long> held_retraces;
    std::string name;
    std::string what;
    long retrace = 0;
    while (lines >> name >> what >> retrace) {
      if (what == "down") down[name] = retrace;
      if (what == "up" && down.count(name)) held_retraces[name] += retrace - down[name];
    }
    for (const char* key : {"a", "shift"}) {
      ASSERT_TRUE(held_retraces.count(key)) << key << " was never seen held and let go:\n"
                                            << testing_support::ReadText(out);
      // A second is 70 retraces. The window keeps the machine on the wall clock, but a
      // loaded host (a sanitizer build beside other jobs) can leave it behind for a
      // moment, and a hold is then that much shorter on the machine: within 0.15 s, 11
      // retraces. The exact hold is the key script's (RealTimeScript tests).
      EXPECT_NEAR(static_cast<double>(held_retraces[key]), 70.0, 11.0) << key << "\n" << testing_support::ReadText(out);
    }
  }
}

TEST_F(WindowXvfbTest, TheTitleSaysWhenTheProgramWaitsForAKey) {
  Child demo({LUMARC_DEMO, "--speed", "max", "--keys", "Enter@100ms"}, EnvironmentWithDisplay(display_),
             path("wait.out"), path("wait.err"));
  ASSERT_TRUE(demo.started());
  ASSERT_TRUE(wait_for_title("waiting for a key", std::chrono::seconds(60))) << window_title();
  close_window();
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 255);
}

// Fast-forward held through a key wait: the machine's clock keeps real time at the wait,
// so the recording lasts no longer than the run did.
TEST_F(WindowXvfbTest, FastForwardHeldAtAKeyWaitDoesNotStretchTheRecording) {
  const std::string gif = path("fast.gif");
  const auto began = Clock::now();
  Child demo({LUMARC_DEMO, "--close-at-end", "--record", gif, "--keys", "Enter@100ms"},
             EnvironmentWithDisplay(display_), path("fast.out"), path("fast.err"));
  ASSERT_TRUE(demo.started());
  ASSERT_TRUE(wait_for_title("waiting for a key", std::chrono::seconds(60))) << window_title();
  send_key(XK_Alt_L, true);
  send_key(XK_F12, true);
  ASSERT_TRUE(wait_for_title("fast-forward", std::chrono::seconds(5))) << window_title();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  send_key(XK_F12, false);
  send_key(XK_Alt_L, false);
  close_window();
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(10));
  const auto elapsed_cs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count() / 10;
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 255);
  const std::optional<GifLength> length = ReadGifLength(gif);
  ASSERT_TRUE(length) << testing_support::ReadText(path("fast.err"));
  EXPECT_GT(length->delay_cs, 200);
  EXPECT_LE(length->delay_cs, elapsed_cs);
}

// The X server dies mid-run: the recording is finished up to then, and the run ends
// with status 1 and a message instead of Xlib's exit.
TEST_F(WindowXvfbTest, LosingTheDisplayFinishesTheRecordingAndEndsWithStatus1) {
  std::string display;
  std::unique_ptr<Child> server(StartXvfb(path("lost-xvfb.log"), display));
  ASSERT_FALSE(display.empty());
  const std::string gif = path("lost.gif");
  std::vector<std::string> env = EnvironmentWithDisplay(display);
  // Xlib, meeting the broken connection, unlocks its display lock out of turn; in a thread
  // sanitizer build that is not the run's fault.
  env.push_back("TSAN_OPTIONS=report_mutex_bugs=0");
  Child demo({LUMARC_DEMO, "--record", gif, "--keys", "Enter@100ms"}, env, path("lost.out"), path("lost.err"));
  ASSERT_TRUE(demo.started());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(demo.wait_for(std::chrono::milliseconds(0)).has_value()) << testing_support::ReadText(path("lost.err"));
  server->signal(SIGKILL);
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(10));
  ASSERT_TRUE(code.has_value()) << "the run did not end when the display went";
  EXPECT_EQ(*code, 1) << testing_support::ReadText(path("lost.err"));
  const std::string err = testing_support::ReadText(path("lost.err"));
  EXPECT_NE(err.find("display was lost"), std::string::npos) << err;
  const std::optional<GifLength> length = ReadGifLength(gif);
  ASSERT_TRUE(length) << "no valid recording: " << err;
  EXPECT_GT(length->frames, 1);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(gif).parent_path()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path() << " left behind";
}

// A stop signal ends a windowed run at once, as it ends a headless one: the window does not
// stay to show how the program ended, and the recording is finished.
TEST_F(WindowXvfbTest, StopSignalsEndTheRunAtOnceWithItsRecordingWhole) {
  for (const int number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    const std::string gif = path("signalled.gif");
    Child demo({LUMARC_DEMO, "--record", gif, "--keys", "Enter@100ms"}, EnvironmentWithDisplay(display_),
               path("signalled.out"), path("signalled.err"));
    ASSERT_TRUE(demo.started());
    ASSERT_TRUE(wait_for_title("waiting for a key", std::chrono::seconds(60))) << window_title();
    demo.signal(number);
    const std::optional<int> code = demo.wait_for(std::chrono::seconds(10));
    ASSERT_TRUE(code.has_value()) << "the run did not end at the signal";
    EXPECT_EQ(*code, 255) << testing_support::ReadText(path("signalled.err"));
    const std::optional<GifLength> length = ReadGifLength(gif);
    ASSERT_TRUE(length) << testing_support::ReadText(path("signalled.err"));
    EXPECT_GT(length->frames, 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_NE(entry.path().extension(), ".part") << "left behind: " << entry.path();
  }
}

// Once the program has ended and the window shows how, a stop signal closes it as closing
// the window does: the run keeps the program's own status.
TEST_F(WindowXvfbTest, AStopSignalAfterTheEndClosesTheWindow) {
  Child demo({LUMARC_DEMO, "--speed", "max", "--keys", "Enter@100ms,Space*9"}, EnvironmentWithDisplay(display_),
             path("ended.out"), path("ended.err"));
  ASSERT_TRUE(demo.started());
  ASSERT_TRUE(wait_for_title("ended with exit status 0", std::chrono::seconds(90)))
      << window_title() << "\n" << testing_support::ReadText(path("ended.err"));
  demo.signal(SIGTERM);
  const std::optional<int> code = demo.wait_for(std::chrono::seconds(5));
  ASSERT_TRUE(code.has_value()) << "the window stayed after the signal";
  EXPECT_EQ(*code, 0);
}

// A run without a window never loads the window library.
TEST(HeadlessRun, LoadsNoWindowLibrary) {
  const std::string log = "headless-libs-" + std::to_string(getpid()) + ".log";
  std::vector<std::string> env = EnvironmentWithDisplay("");
  env.push_back("LD_DEBUG=libs");
  env.push_back("LD_DEBUG_OUTPUT=" + log);
  {
    Child demo({LUMARC_DEMO, "--headless", "--keys", "auto"}, env, "/dev/null", "/dev/null");
    ASSERT_TRUE(demo.started());
    const std::optional<int> code = demo.wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
  // The loader writes its log as LOG.PID.
  std::string libs;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().rfind(log, 0) != 0) continue;
    libs += testing_support::ReadText(entry.path().string());
    std::filesystem::remove(entry.path());
  }
  ASSERT_NE(libs.find("libc.so"), std::string::npos) << "no loader log";
  EXPECT_EQ(libs.find("libSDL2"), std::string::npos);
  EXPECT_EQ(libs.find("lumarc_window"), std::string::npos);
  EXPECT_EQ(libs.find("libX11"), std::string::npos);
}

// The window plays the run's own samples: the sound library's disk device, writing in real
// time what it is given, holds those of a --record-audio run of the same script, in order,
// with silence where the device waited for them (at the start, and when the window's real
// time ran ahead of the machine's) and perhaps a block left out where the machine caught up
// after falling behind. Muted, it plays silence.
TEST_F(WindowXvfbTest, TheWindowPlaysTheRunsSoundAndMutedSilence) {
  {
    Child headless({LUMARC_TUNE, "--headless", "--keys", "auto", "--record-audio", path("tune.wav")},
                   EnvironmentWithDisplay(""), path("tune-headless.out"), path("tune-headless.err"));
    ASSERT_TRUE(headless.started());
    ASSERT_EQ(headless.wait_for(std::chrono::seconds(30)), 0) << testing_support::ReadText(path("tune-headless.err"));
  }
  const auto recorded = testing_support::ReadWav(path("tune.wav"));
  ASSERT_TRUE(recorded);
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "heard");
    const std::string played = path(muted ? "muted.raw" : "played.raw");
    std::vector<std::string> words{LUMARC_TUNE, "--keys", "auto", "--close-at-end"};
    if (muted) words.push_back("--mute");
    Child tune(words, EnvironmentWithDisplay(display_, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played}),
               path("tune.out"), path("tune.err"));
    ASSERT_TRUE(tune.started());
    ASSERT_EQ(tune.wait_for(std::chrono::seconds(60)), 0) << testing_support::ReadText(path("tune.err"));
    const std::vector<std::int16_t> samples = ReadRawSamples(played);
    EXPECT_GT(samples.size(), recorded->size() * 9 / 10) << "the device played for as long as the run";
    if (muted) {
      EXPECT_EQ(WithoutZeros(samples).size(), 0u);
    } else {
      const std::vector<std::int16_t> heard = WithoutZeros(samples);
      const std::vector<std::int16_t> made = WithoutZeros(*recorded);
      EXPECT_EQ(PlayedInOrder(heard, made), heard.size()) << "every sample played is the run's, in order";
      EXPECT_GE(heard.size(), made.size() * 9 / 10) << "few left out";
    }
  }
}

}  // namespace
