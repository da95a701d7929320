// Lumarc's extension: the palette and retrace through the DAC's ports and the BIOS, the
// live keyboard and the mouse, buffers blitted on both pixel paths, and the GIF loader.
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "lumarc/ext/extension.h"
#include "lumarc_fixture.h"

namespace {

using lumarc::Buffer;
using lumarc_test::Image;
using lumarc_test::LumarcTest;
using platform::Byte;
using platform::Rgb6;
using platform::Word;
using testing_support::TestMachine;

// --- palette and retrace

TEST(ExtensionPalette, OneEntryGoesThroughTheDacPorts) {
  TestMachine pc;
  lumarc::SetColour(200, 1, 2, 0x7F);
  EXPECT_EQ(pc->palette()[200], (Rgb6{1, 2, 63}));
  EXPECT_EQ(pc->now_ns(), 4 * pc->config().pace.port_io_ns);  // the index and three values
  Byte r = 0, g = 0, b = 0;
  lumarc::GetColour(200, r, g, b);
  EXPECT_EQ((Rgb6{r, g, b}), (Rgb6{1, 2, 63}));
  lumarc::GetColour(1, r, g, b);
  EXPECT_EQ((Rgb6{r, g, b}), platform::kDefaultPalette[1]);
}

TEST(ExtensionPalette, BlocksAreOneBiosCallEachAndWrapAfterEntry255) {
  TestMachine pc;
  pc->record_interrupts(true);
  std::vector<Rgb6> colours;
  for (Byte i = 0; i < 10; ++i) colours.push_back(Rgb6{i, static_cast<Byte>(i + 10), static_cast<Byte>(i + 20)});
  lumarc::SetColours(250, 10, colours.data());
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(pc->palette()[(250 + i) % 256], colours[i]) << i;
  std::vector<Rgb6> back(10);
  lumarc::GetColours(250, 10, back.data());
  EXPECT_EQ(back, colours);
  ASSERT_EQ(pc->interrupt_log().size(), 2u);
  EXPECT_EQ(pc->interrupt_log()[0].in.ax, 0x1012);
  EXPECT_EQ(pc->interrupt_log()[1].in.ax, 0x1017);
}

TEST(ExtensionPalette, MoreThan256EntriesGoRoundAgainTheLaterOverTheEarlier) {
  for (const Word count : {Word{300}, Word{30000}, Word{65535}}) {
    TestMachine pc;
    pc->record_interrupts(true);
    std::vector<Rgb6> colours;
    for (Word i = 0; i < count; ++i)
      colours.push_back(Rgb6{static_cast<Byte>(i % 64), static_cast<Byte>(i / 64 % 64), static_cast<Byte>(i / 4096)});
    lumarc::SetColours(10, count, colours.data());
    // Entry e holds the last colour that landed on it: colours[i] with (10 + i) mod 256 = e.
    for (Word i = static_cast<Word>(count - 256); i < count; ++i)
      EXPECT_EQ(pc->palette()[(10u + i) % 256], colours[i]) << count << " entries, colour " << i;
    ASSERT_EQ(pc->interrupt_log().size(), 1u);
    EXPECT_EQ(pc->interrupt_log()[0].in.cx, 256) << "one block of the entries that count";

    // Read back, the entries come round again as often as asked for.
    std::vector<Rgb6> back(count);
    lumarc::GetColours(200, count, back.data());
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(back[i], pc->palette()[(200 + i) % 256]) << i;
  }
}

TEST(ExtensionPalette, WaitRetraceReturnsAtTheStartOfEachNextRetraceAtEverySpeed) {
  for (const platform::PaceProfile& pace : {platform::kSpeedMax, platform::kSpeed286, platform::kSpeed386,
                                            platform::kSpeed486}) {
    platform::MachineConfig config;
    config.pace = pace;
    TestMachine pc(config);
    for (std::uint64_t k = 1; k <= 3; ++k) {
      lumarc::WaitRetrace();  // the machine starts in retrace 0: the first wait is for retrace 1
      EXPECT_EQ(pc->retraces(), k);
      EXPECT_LE(pc->now_ns() - platform::RetraceTimeNs(k), pace.port_io_ns);
    }
    pc->advance_ns(40'000);  // still inside retrace 3, 63.6 us long: the wait is for the next one
    lumarc::WaitRetrace();
    EXPECT_EQ(pc->retraces(), 4u);
    EXPECT_LE(pc->now_ns() - platform::RetraceTimeNs(4), pace.port_io_ns);
  }
}

// Keeps entry 15 and entry 1 as each retrace shows them.
struct PaletteWatch : platform::Host {
  std::vector<Rgb6> white, blue;
  void on_retrace(platform::Machine& machine) override {
    white.push_back(machine.palette()[15]);
    blue.push_back(machine.palette()[1]);
  }
};

TEST(ExtensionPalette, FadeTakesOneStepAtEachRetraceAndEndsOnTheColour) {
  TestMachine pc;
  lumarc::SetMode13();  // the default palette of mode 13h
  PaletteWatch watch;
  pc->attach_host(&watch);
  lumarc::FadePalette(0, 0, 0, 4);
  pc->attach_host(nullptr);
  // Steps k/4 of the way from (63,63,63) and (0,0,42), each set just after retrace k and
  // so shown at retrace k + 1; retrace 1 still shows the start.
  const std::vector<Rgb6> white = {{63, 63, 63}, {48, 48, 48}, {32, 32, 32}, {16, 16, 16}};
  const std::vector<Rgb6> blue = {{0, 0, 42}, {0, 0, 32}, {0, 0, 21}, {0, 0, 11}};
  EXPECT_EQ(watch.white, white);
  EXPECT_EQ(watch.blue, blue);
  for (const Rgb6& entry : pc->palette()) EXPECT_EQ(entry, (Rgb6{0, 0, 0}));

  lumarc::FadePalette(10, 20, 30, 0);  // at once: no retrace waited for
  EXPECT_EQ(pc->retraces(), 4u);
  for (const Rgb6& entry : pc->palette()) EXPECT_EQ(entry, (Rgb6{10, 20, 30}));
}

// --- input

TEST(ExtensionInput, KeyHeldFollowsTheMakeAndBreakCodes) {
  TestMachine pc;
  EXPECT_FALSE(lumarc::KeyHeld(0x48));
  pc->set_key_held(0x48, true);  // Up goes down
  EXPECT_TRUE(lumarc::KeyHeld(0x48));
  pc->set_key_held(0x4D, true);  // then Right: Up is still held
  EXPECT_TRUE(lumarc::KeyHeld(0x4D));
  EXPECT_TRUE(lumarc::KeyHeld(0x48));
  pc->set_key_held(0x48, false);
  EXPECT_FALSE(lumarc::KeyHeld(0x48));
  EXPECT_TRUE(lumarc::KeyHeld(0x4D));
  pc->press_key({'a', 0x1E});  // a typed key: pressed and let go
  EXPECT_FALSE(lumarc::KeyHeld(0x1E));
}

TEST(ExtensionInput, MouseInScreenPixels) {
  platform::MachineConfig config;
  config.mouse_driver = true;
  TestMachine pc(config);
  EXPECT_EQ(lumarc::MouseReset(), 3);
  platform::Machine::MouseInput input;
  input.x = 123;
  input.y = 45;
  input.buttons = 2;
  pc->set_mouse_input(input);
  Word x = 0, y = 0, buttons = 0;
  lumarc::ReadMouse(x, y, buttons);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
  EXPECT_EQ(buttons, 2);
  lumarc::ShowMouse();
  EXPECT_TRUE(pc->mouse_pointer_shown());
  lumarc::HideMouse();
  EXPECT_FALSE(pc->mouse_pointer_shown());

  TestMachine without;
  EXPECT_EQ(lumarc::MouseReset(), 0);
}

TEST(ExtensionInput, MousePressesCountsClicksBetweenTwoLooks) {
  platform::MachineConfig config;
  config.mouse_driver = true;
  TestMachine pc(config);
  lumarc::MouseReset();
  // Two clicks of the left button between two calls, the second at (200, 150); the right
  // button goes down once.
  for (int click : {0, 1}) {
    platform::Machine::MouseInput input;
    input.x = 100 * (click + 1);
    input.y = 75 * (click + 1);
    input.buttons = 1;
    pc->set_mouse_input(input);
    input.buttons = 0;
    pc->set_mouse_input(input);
  }
  platform::Machine::MouseInput right;
  right.x = 10;
  right.y = 20;
  right.buttons = 2;
  pc->set_mouse_input(right);
  Word x = 0, y = 0;
  EXPECT_EQ(lumarc::MousePresses(0, x, y), 2);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 150);
  EXPECT_EQ(lumarc::MousePresses(0, x, y), 0) << "counted since the last call";
  EXPECT_EQ(lumarc::MousePresses(1, x, y), 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

// --- the start-up in one call

TEST(ExtensionStart, OneCallDoesWhatTheSevenLinesDoInTheirOrder) {
  auto seven_lines = [] {
    platform::StartRunTime();
    platform::StartKeyboardAndConsole();
    platform::StartGraphics();
    lumarc::Start();
    platform::SignedWord driver = platform::kDetect, mode = 0;
    platform::InitGraph(driver, mode, "");
    lumarc::SetMode13();
    return driver;
  };
  for (const platform::Adapter adapter : {platform::Adapter::Vga, platform::Adapter::None}) {
    platform::MachineConfig config;
    config.adapter = adapter;
    config.initial_video_mode = 0x13;  // so that the keyboard's start-up sets the text mode
    config.pace = platform::kSpeed386;
    TestMachine by_hand(config);
    by_hand->record_interrupts(true);
    lumarc::UseBios = 1;
    const platform::SignedWord driver = seven_lines();
    const std::vector<platform::InterruptCall> calls = by_hand->interrupt_log();
    const std::uint64_t time_ns = by_hand->now_ns();

    TestMachine in_one(config);
    in_one->record_interrupts(true);
    lumarc::UseBios = 1;
    EXPECT_EQ(lumarc::StartGraphicsProgram(), driver);
    EXPECT_EQ(lumarc::UseBios, 0);
    ASSERT_EQ(in_one->interrupt_log().size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(in_one->interrupt_log()[i].in.ax, calls[i].in.ax) << i;
    EXPECT_EQ(in_one->video_mode(), 0x13);
    EXPECT_EQ(in_one->graphics_open(), adapter == platform::Adapter::Vga);
    EXPECT_EQ(in_one->now_ns(), time_ns);
    EXPECT_EQ(driver, adapter == platform::Adapter::Vga ? platform::kDriverVga : platform::kGraphicsNotDetected);
  }
}

// --- buffers, on both pixel paths

class ExtensionBlit : public LumarcTest, public ::testing::WithParamInterface<bool> {
 protected:
  ExtensionBlit() {
    lumarc::UseBios = GetParam() ? 1 : 0;
    for (int y = 0; y < Buffer::kHeight; ++y)
      for (int x = 0; x < Buffer::kWidth; ++x) buffer_.at(x, y) = static_cast<Byte>(x * 3 + y * 7 + 1);
    FillWindow(0xEE);
  }
  ~ExtensionBlit() override { lumarc::UseBios = 0; }

  // The window with the buffer's pixels in x1..x2 by y1..y2 over the 0xEE background.
  Image Expected(int x1, int y1, int x2, int y2) const {
    Image image;
    image.fill(0xEE);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) image[static_cast<std::size_t>(y * 320 + x)] = buffer_.at(x, y);
    return image;
  }
  // How the pixels went: one by one through the BIOS, or as block moves into video memory.
  void ExpectPath(std::uint64_t pixels) {
    if (GetParam()) {
      EXPECT_EQ(Plots().size(), pixels);
      EXPECT_EQ(DirectWrites(), 0u);
    } else {
      EXPECT_EQ(InterruptCount(), 0u);
      EXPECT_EQ(DirectWrites(), pixels * lumarc_test::kBlockNs);
    }
  }

  Buffer buffer_;
};

TEST_P(ExtensionBlit, TheWholeBufferFillsTheScreenAndLeavesTheHiddenBytes) {
  lumarc::BlitBuffer(buffer_);
  EXPECT_TRUE(WindowIs(Expected(0, 0, 319, 199)));
  ExpectPath(64000);
}

TEST_P(ExtensionBlit, ARectangleGoesToItsPlaceAndIsClippedToTheScreen) {
  struct Case {
    Word x, y, w, h;
    int x1, y1, x2, y2;  // what the screen takes; x2 < x1 for nothing
  };
  const Case cases[] = {
      {10, 20, 30, 5, 10, 20, 39, 24},
      {300, 190, 50, 50, 300, 190, 319, 199},
      {0, 0, 1, 1, 0, 0, 0, 0},
      {320, 0, 10, 10, 1, 0, 0, 0},
      {5, 5, 0, 10, 1, 0, 0, 0},
      {65535, 65535, 65535, 65535, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FillWindow(0xEE);
    Restart();
    lumarc::BlitRect(buffer_, c.x, c.y, c.w, c.h);
    EXPECT_TRUE(WindowIs(Expected(c.x1, c.y1, c.x2, c.y2))) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    const int count = c.x2 < c.x1 ? 0 : (c.x2 - c.x1 + 1) * (c.y2 - c.y1 + 1);
    ExpectPath(static_cast<std::uint64_t>(count));
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ExtensionBlit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& path) { return path.param ? "Bios" : "Direct"; });

// --- GIF files

// Colour c of a test file's global table, and of an image's own table.
GifColorType TableColour(int c, bool local) {
  const auto level = [](int value) { return static_cast<GifByteType>(value & 0xFF); };
  return local ? GifColorType{level(255 - c), level(c), level(4 * c + 1)}
               : GifColorType{level(4 * c + 3), level(2 * c), level(255 - c)};
}

Rgb6 Loaded(const GifColorType& colour) {
  return Rgb6{static_cast<Byte>(colour.Red >> 2), static_cast<Byte>(colour.Green >> 2),
              static_cast<Byte>(colour.Blue >> 2)};
}

// A GIF's bytes put together by hand, for the files that giflib will not write.
struct GifBytes {
  std::vector<unsigned char> bytes;

  GifBytes& add(std::initializer_list<int> more) {
    for (int byte : more) bytes.push_back(static_cast<unsigned char>(byte));
    return *this;
  }
  GifBytes& word(int value) { return add({value & 0xFF, value >> 8}); }
  // The signature and a screen with a global table of two colours.
  static GifBytes Screen(int width, int height) {
    GifBytes gif;
    gif.add({'G', 'I', 'F', '8', '9', 'a'}).word(width).word(height).add({0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    return gif;
  }
  // An image's descriptor, without a table of its own, then `code_size` and LZW data
  // that hold one pixel: the codes clear, 0, end.
  GifBytes& image(int left, int top, int width, int height, int code_size = 2) {
    add({0x2C}).word(left).word(top).word(width).word(height);
    return add({0, code_size, 2, 0x44, 0x01, 0});
  }
};

class GifFiles : public ::testing::Test {
 protected:
  GifFiles() : dir_(std::filesystem::path(::testing::TempDir()) / ("gif_loader_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~GifFiles() override { std::filesystem::remove_all(dir_); }

  struct Picture {
    int width = 0;  // the logical screen
    int height = 0;
    int colours = 256;
    int left = 0;  // the image on it; -1: the screen's size
    int top = 0;
    int image_width = -1;
    int image_height = -1;
    bool interlaced = false;     // rows stored in the four passes
    bool local_colours = false;  // a table of the image's own
    bool global_colours = true;
  };

  // A GIF written by giflib: a comment, then one image, pixel (x, y) of it colour
  // (y * width + x) mod `colours`, its tables TableColour's.
  static Picture Sized(Picture picture) {
    if (picture.image_width < 0) picture.image_width = picture.width;
    if (picture.image_height < 0) picture.image_height = picture.height;
    return picture;
  }

  std::string Write(const char* name, const Picture& given) {
    const Picture picture = Sized(given);
    const std::string path = (dir_ / name).string();
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    EXPECT_NE(gif, nullptr);
    auto table = [&](bool local) {
      std::vector<GifColorType> colours;
      for (int c = 0; c < picture.colours; ++c) colours.push_back(TableColour(c, local));
      return GifMakeMapObject(picture.colours, colours.data());
    };
    ColorMapObject* global = picture.global_colours ? table(false) : nullptr;
    ColorMapObject* local = picture.local_colours ? table(true) : nullptr;
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, global), GIF_OK);
    EXPECT_EQ(EGifPutComment(gif, "a comment to pass over"), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, picture.left, picture.top, picture.image_width, picture.image_height,
                               picture.interlaced, local),
              GIF_OK);
    std::vector<int> rows;
    for (int pass = 0; pass < (picture.interlaced ? 4 : 1); ++pass) {
      static constexpr int kFirst[] = {0, 4, 2, 1};
      static constexpr int kStep[] = {8, 8, 4, 2};
      for (int y = picture.interlaced ? kFirst[pass] : 0; y < picture.image_height; y += picture.interlaced ? kStep[pass] : 1)
        rows.push_back(y);
    }
    for (int y : rows) {
      std::vector<GifPixelType> line;
      for (int x = 0; x < picture.image_width; ++x)
        line.push_back(static_cast<GifPixelType>((y * picture.image_width + x) % picture.colours));
      EXPECT_EQ(EGifPutLine(gif, line.data(), picture.image_width), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return path;
  }

  std::string WriteBytes(const char* name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The buffer holds exactly `picture`'s image at its place on the background colour 0.
  static void ExpectImage(const Buffer& buffer, const Picture& given) {
    const Picture picture = Sized(given);
    for (int y = 0; y < Buffer::kHeight; ++y) {
      for (int x = 0; x < Buffer::kWidth; ++x) {
        const int column = x - picture.left;
        const int row = y - picture.top;
        const bool inside = column >= 0 && column < picture.image_width && row >= 0 && row < picture.image_height;
        const Byte want = inside ? static_cast<Byte>((row * picture.image_width + column) % picture.colours) : Byte{0};
        ASSERT_EQ(buffer.at(x, y), want) << x << "," << y;
      }
    }
  }

  std::filesystem::path dir_;
};

TEST_F(GifFiles, AnImageAndItsColoursAreLoaded) {
  TestMachine pc;
  Buffer buffer;
  ClearBuffer(buffer, 99);
  platform::Palette palette;
  palette.fill(Rgb6{1, 1, 1});
  const Picture small{.width = 40, .height = 30, .left = 5, .top = 6, .image_width = 20, .image_height = 10};
  lumarc::GifLoad load = lumarc::LoadGif(Write("small.gif", small), buffer, palette);
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.width, 40);
  EXPECT_EQ(load.height, 30);
  ExpectImage(buffer, small);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(palette[static_cast<std::size_t>(c)], Loaded(TableColour(c, false))) << c;

  // A table of 16 colours: the entries after it are black. The full screen size is fine.
  lumarc::GifLoad full = lumarc::LoadGif(Write("full.gif", {.width = 320, .height = 200, .colours = 16}), buffer, palette);
  ASSERT_TRUE(full.ok) << full.error;
  EXPECT_EQ(palette[15], (Rgb6{15, 7, 60}));
  EXPECT_EQ(palette[16], (Rgb6{0, 0, 0}));
  EXPECT_EQ(buffer.at(319, 199), (199 * 320 + 319) % 16);
}

TEST_F(GifFiles, InterlacedRowsAndAnImagesOwnColoursLoadAsDrawn) {
  // 29 rows end each of the four passes at a different place.
  const Picture base{.width = 50, .height = 37, .colours = 128, .left = 3, .top = 4, .image_width = 41, .image_height = 29};
  struct Case {
    bool interlaced, local, global;
  };
  const Case cases[] = {{true, false, true}, {false, true, true}, {true, true, false}};
  for (const Case& c : cases) {
    Picture picture = base;
    picture.interlaced = c.interlaced;
    picture.local_colours = c.local;
    picture.global_colours = c.global;
    Buffer buffer;
    platform::Palette palette{};
    lumarc::GifLoad load = lumarc::LoadGif(Write("picture.gif", picture), buffer, palette);
    SCOPED_TRACE(::testing::Message() << "interlaced " << c.interlaced << ", local table " << c.local);
    ASSERT_TRUE(load.ok) << load.error;
    ExpectImage(buffer, picture);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(palette[static_cast<std::size_t>(i)], Loaded(TableColour(i, c.local))) << i;
  }
}

TEST_F(GifFiles, OnlyTheFirstImageIsDecoded) {
  // Three more images after the first, each claiming 65535x32767 pixels with data for
  // one: the file's first picture is what is loaded, whatever follows it.
  const Picture first{.width = 40, .height = 30, .colours = 8};
  std::vector<unsigned char> bytes = ReadBytes(Write("first.gif", first));
  ASSERT_EQ(bytes.back(), 0x3B);
  bytes.pop_back();
  GifBytes rest{bytes};
  for (int i = 0; i < 3; ++i) rest.image(0, 0, 65535, 32767);
  rest.add({0x3B});
  Buffer buffer;
  platform::Palette palette{};
  lumarc::GifLoad load = lumarc::LoadGif(WriteBytes("frames.gif", rest.bytes), buffer, palette);
  ASSERT_TRUE(load.ok) << load.error;
  ExpectImage(buffer, first);
}

TEST_F(GifFiles, ExtensionsArePassedOverWhateverTheyHold) {
  // Before the image: an empty comment (its label and at once its terminator), a loop
  // extension with its data, and the comment that giflib wrote.
  const Picture picture{.width = 30, .height = 20, .colours = 16, .interlaced = true};
  std::vector<unsigned char> bytes = ReadBytes(Write("plain.gif", picture));
  const std::size_t after_table = 13 + 3 * 16;
  const std::vector<unsigned char> extensions = {0x21, 0xFE, 0x00, 0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A',
                                                 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(after_table), extensions.begin(), extensions.end());
  Buffer buffer;
  platform::Palette palette{};
  lumarc::GifLoad load = lumarc::LoadGif(WriteBytes("extensions.gif", bytes), buffer, palette);
  ASSERT_TRUE(load.ok) << load.error;
  ExpectImage(buffer, picture);
  EXPECT_EQ(palette[15], Loaded(TableColour(15, false)));
}

TEST_F(GifFiles, ErrorsSayWhatIsWrongAndLeaveTheBufferAndPalette) {
  std::ofstream(dir_ / "text.gif") << "this is no picture\n";
  // A 1x1 GIF with neither a global nor a local colour table, which giflib will not write:
  // header, screen, image, the LZW codes clear, 0, end, and the trailer.
  const unsigned char plain[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
  struct Case {
    std::string path;
    std::string message;
    int width, height;  // what the result reports
  };
  const std::vector<Case> cases = {
      {(dir_ / "missing.gif").string(), "No such file or directory", 0, 0},
      {(dir_ / "text.gif").string(), "is not a GIF file", 0, 0},
      {WriteBytes("empty.gif", {}), "is not a GIF file", 0, 0},
      {WriteBytes("cut.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0}), "is damaged: it ends early", 0, 0},
      {Write("wide.gif", {.width = 321, .height = 200}), "is 321x200, larger than the 320x200 screen", 321, 200},
      {Write("tall.gif", {.width = 320, .height = 201}), "is 320x201, larger than the 320x200 screen", 320, 201},
      {WriteBytes("plain.gif", {std::begin(plain), std::end(plain)}), "has no colour table", 1, 1},
      {WriteBytes("huge.gif", GifBytes::Screen(320, 200).image(0, 0, 65535, 32767).add({0x3B}).bytes),
       "holds an image of 65535x32767, larger than the 320x200 screen", 65535, 32767},
      {WriteBytes("huger.gif", GifBytes::Screen(320, 200).image(0, 0, 65535, 65535).add({0x3B}).bytes),
       "holds an image of 65535x65535, larger than the 320x200 screen", 65535, 65535},
      {WriteBytes("no_width.gif", GifBytes::Screen(320, 200).image(0, 0, 0, 5).add({0x3B}).bytes),
       "is damaged: its first image is 0x5, without a pixel", 0, 5},
      {WriteBytes("no_height.gif", GifBytes::Screen(0, 0).image(0, 0, 3, 0).add({0x3B}).bytes),
       "is damaged: its first image is 3x0, without a pixel", 3, 0},
      {WriteBytes("outside.gif", GifBytes::Screen(40, 30).image(30, 25, 20, 10).add({0x3B}).bytes),
       "is damaged: its first image, 20x10 at (30,25), lies outside its 40x30 screen", 20, 10},
      {WriteBytes("no_image.gif", GifBytes::Screen(40, 30).add({0x3B}).bytes), "holds no image", 40, 30},
      {WriteBytes("unknown.gif", GifBytes::Screen(40, 30).add({0x99}).bytes),
       "is damaged: it holds a block of unknown type", 40, 30},
      {WriteBytes("short_data.gif", GifBytes::Screen(2, 1).image(0, 0, 2, 1).add({0x3B}).bytes),
       "is damaged: its image data ends before its last pixel", 2, 1},
      {WriteBytes("code_size.gif", GifBytes::Screen(2, 1).image(0, 0, 1, 1, 9).add({0x3B}).bytes),
       "is damaged: its image data is malformed", 2, 1},
  };
  for (const Case& c : cases) {
    Buffer buffer;
    ClearBuffer(buffer, 7);
    platform::Palette palette = platform::kDefaultPalette;
    lumarc::GifLoad load = lumarc::LoadGif(c.path, buffer, palette);
    EXPECT_FALSE(load.ok) << c.path;
    EXPECT_NE(load.error.find(c.message), std::string::npos) << load.error;
    EXPECT_NE(load.error.find("'" + c.path + "'"), std::string::npos) << load.error;
    EXPECT_EQ(load.width, c.width) << c.path;
    EXPECT_EQ(load.height, c.height) << c.path;
    EXPECT_EQ(buffer.at(0, 0), 7);
    EXPECT_EQ(palette, platform::kDefaultPalette);
  }
}

TEST_F(GifFiles, AFileCutShortAnywhereIsRefusedAndOnlyItsTrailerMayBeMissing) {
  const std::vector<unsigned char> whole =
      ReadBytes(Write("whole.gif", {.width = 30, .height = 20, .colours = 16, .interlaced = true}));
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::string path =
        WriteBytes("cut.gif", std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    Buffer buffer;
    ClearBuffer(buffer, 7);
    platform::Palette palette = platform::kDefaultPalette;
    lumarc::GifLoad load = lumarc::LoadGif(path, buffer, palette);
    if (length == whole.size() - 1) {  // all but the trailer: the image is whole
      EXPECT_TRUE(load.ok) << load.error;
      continue;
    }
    ASSERT_FALSE(load.ok) << length;
    EXPECT_NE(load.error.find(length < 6 ? "is not a GIF file" : "is damaged: it ends early"), std::string::npos)
        << length << ": " << load.error;
    ASSERT_EQ(buffer.at(0, 0), 7) << length;
    ASSERT_EQ(palette, platform::kDefaultPalette) << length;
  }
}

}  // namespace
