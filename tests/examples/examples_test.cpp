// The examples as a user runs them: headless, with scripted keys and mouse, every frame
// the monitor would show compared with the frames that the test works out for itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture_files.h"
#include "catcher/catcher.h"
#include "lumarc/ext/font.h"
#include "mouse_arrow.h"
#include "paint/paint.h"
#include "plasma/plasma.h"
#include "platform/front/headless/headless_front.h"
#include "platform/run_program.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"
#include "sprite/sprite.h"
#include "test_machine.h"
#include "run_captured.h"
#include "test_session.h"
#include "tune/tune.h"
#include "wav_file.h"

namespace {

using platform::Byte;
using platform::Rgb6;
using platform::ScreenPicture;

struct Frame {
  std::uint64_t time_ns = 0;
  ScreenPicture picture;
};

class FrameLog : public platform::FrameOutput {
 public:
  void show(const ScreenPicture& picture, std::uint64_t time_ns) override { frames.push_back({time_ns, picture}); }
  std::vector<Frame> frames;
};

struct HeadlessRun {
  int code = -1;
  std::vector<Frame> frames;  // the mode-13h frames only
  std::string console;        // what it wrote on the console
};

// Runs `program` headless, at the 386's pace unless told, with the key script `keys`.
HeadlessRun RunHeadless(void (*program)(), const std::string& keys, bool mouse = false,
                        const platform::PaceProfile& pace = platform::kSpeed386) {
  std::string error;
  auto script = platform::ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  platform::MachineConfig config;
  config.pace = pace;
  config.mouse_driver = mouse;
  auto* console = new platform::StringConsoleSink;  // owned by the session's machine
  platform::Session session(testing_support::Headless(*script, config), std::unique_ptr<platform::ConsoleSink>(console));
  FrameLog log;
  session.frames().add_output(log);
  HeadlessRun run;
  run.code = session.run(program).exit_status;
  run.console = console->text();
  for (Frame& frame : log.frames)
    if (frame.picture.width == 320) run.frames.push_back(std::move(frame));
  return run;
}

// The retrace at which a frame was shown.
std::uint64_t RetraceOf(std::uint64_t time_ns) {
  std::uint64_t k = time_ns * 70086 / 1'000'000'000'000ull;
  while (platform::RetraceTimeNs(k + 1) <= time_ns) ++k;
  return k;
}

std::vector<Byte> Pixels(Byte (*colour)(int, int)) {
  std::vector<Byte> pixels;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels.push_back(colour(x, y));
  return pixels;
}

// --- plasma

// At every speed: its retrace wait polls 3DAh, and must see every retrace.
struct Speed {
  const char* name;
  platform::PaceProfile pace;
};
class PlasmaExample : public ::testing::TestWithParam<Speed> {};

TEST_P(PlasmaExample, ThePaletteTakesOneStepAtEveryRetraceOverAStillPicture) {
  const HeadlessRun run = RunHeadless(plasma::Main, "auto", false, GetParam().pace);
  EXPECT_EQ(run.code, 0);
  const std::vector<Byte> plasma = Pixels(plasma::PlasmaColour);
  auto first = std::find_if(run.frames.begin(), run.frames.end(),
                            [&](const Frame& frame) { return frame.picture.pixels == plasma; });
  ASSERT_NE(first, run.frames.end());
  const platform::Palette base = plasma::BasePalette();
  // The cycle's step that a palette shows: entry i is base entry 1 + (i - 1 + step) mod 255.
  auto step_of = [&](const platform::Palette& palette) -> int {
    for (int step = 0; step < 255; ++step) {
      bool match = palette[0] == Rgb6{};
      for (int i = 1; i < 256 && match; ++i)
        match = palette[static_cast<std::size_t>(i)] == base[static_cast<std::size_t>(1 + (i - 1 + step) % 255)];
      if (match) return step;
    }
    return -1;
  };
  int cycled = 0;
  for (auto frame = first; frame != run.frames.end(); ++frame) {
    EXPECT_EQ(frame->picture.pixels, plasma) << "the picture changed at " << frame->time_ns << " ns";
    ASSERT_GE(step_of(frame->picture.palette), 0) << "a palette out of the cycle at " << frame->time_ns;
    if (frame == first) continue;
    const auto previous = frame - 1;
    EXPECT_EQ(RetraceOf(frame->time_ns), RetraceOf(previous->time_ns) + 1) << "a retrace without a step";
    EXPECT_EQ(step_of(frame->picture.palette), (step_of(previous->picture.palette) + 1) % 255)
        << "at " << frame->time_ns << " ns";
    ++cycled;
  }
  EXPECT_GT(cycled, 60);  // a second or more of cycling until the auto key
  // Entries 1-255 are distinct colours, so each step is a visible change and its own palette.
  for (int i = 1; i < 256; ++i)
    for (int j = i + 1; j < 256; ++j) ASSERT_NE(base[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(j)]) << i << ", " << j;
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlasmaExample,
                         ::testing::Values(Speed{"Max", platform::kSpeedMax}, Speed{"286", platform::kSpeed286},
                                           Speed{"386", platform::kSpeed386}, Speed{"486", platform::kSpeed486}),
                         [](const ::testing::TestParamInfo<Speed>& param) { return std::string(param.param.name); });

// --- sprite

constexpr Byte kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// The screen with the sprite's 16x16 square at (x, y), its 0 pixels showing the scene.
std::vector<Byte> SpriteScene(int x, int y) {
  std::vector<Byte> pixels = Pixels(sprite::BackgroundColour);
  for (int sy = 0; sy < 16; ++sy)
    for (int sx = 0; sx < 16; ++sx)
      if (Byte c = sprite::SpritePixel(sx, sy)) pixels[static_cast<std::size_t>((y + sy) * 320 + x + sx)] = c;
  return pixels;
}

TEST(SpriteExample, EveryFrameShowsTheWholeSpriteWhereTheKeysTookIt) {
  auto repeated = [](std::size_t n, Byte scan, std::vector<Byte> before = {}) {
    before.insert(before.end(), n, scan);
    return before;
  };
  struct Case {
    const char* keys;
    std::vector<Byte> scans;  // the moves the keys make
  };
  const Case cases[] = {
      {"Right Right Down Left Up Up Esc", {kRight, kRight, kDown, kLeft, kUp, kUp}},
      // To the top left corner and on against it: the sprite stays wholly on the screen.
      {"Up*26 Left*40 Space", repeated(40, kLeft, repeated(26, kUp))},
  };
  for (const Case& c : cases) {
    const std::vector<Byte>& scans = c.scans;
    // The positions the sprite takes, 4 pixels a key within 0-304 by 0-184, each once.
    std::vector<std::vector<Byte>> expected;
    int x = 152, y = 92;
    expected.push_back(SpriteScene(x, y));
    for (Byte scan : scans) {
      const int nx = std::clamp(x + (scan == kRight ? 4 : scan == kLeft ? -4 : 0), 0, 304);
      const int ny = std::clamp(y + (scan == kDown ? 4 : scan == kUp ? -4 : 0), 0, 184);
      if (nx == x && ny == y) continue;
      x = nx;
      y = ny;
      expected.push_back(SpriteScene(x, y));
    }
    const HeadlessRun run = RunHeadless(sprite::Main, c.keys);
    EXPECT_EQ(run.code, 0) << c.keys;
    auto first = std::find_if(run.frames.begin(), run.frames.end(),
                              [&](const Frame& frame) { return frame.picture.pixels == expected[0]; });
    ASSERT_NE(first, run.frames.end()) << c.keys;
    ASSERT_EQ(static_cast<std::size_t>(run.frames.end() - first), expected.size()) << c.keys;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(first[static_cast<std::ptrdiff_t>(i)].picture.pixels == expected[i]) << c.keys << ", frame " << i;
  }
}

// --- paint

TEST(PaintExample, StrokesInTheChosenColoursAndThePickerMarksTheChoice) {
  const HeadlessRun run = RunHeadless(paint::Main,
                              "press@1s:50,50 move@1200ms:100,50 move@1400ms:100,90 release@1600ms:100,90 "
                              "click@2s:125,190 press@2500ms:20,20 move@2700ms:60,60 release@2900ms:60,60 Esc@4s",
                              true);
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(run.frames.empty());
  // The strip: row 180 the rule, marked over the chosen swatch; below it 32 swatches.
  auto strip = [](std::vector<Byte>& pixels, int chosen) {
    for (int x = 0; x < 320; ++x) {
      pixels[static_cast<std::size_t>(180 * 320 + x)] = x / 10 == chosen ? 15 : 8;
      for (int y = 181; y < 200; ++y) pixels[static_cast<std::size_t>(y * 320 + x)] = paint::SwatchColour(x / 10);
    }
  };
  std::vector<Byte> empty(64000, 0);
  strip(empty, 15);
  std::vector<Byte> painted = empty;
  for (int x = 50; x <= 100; ++x) painted[static_cast<std::size_t>(50 * 320 + x)] = 15;
  for (int y = 50; y <= 90; ++y) painted[static_cast<std::size_t>(y * 320 + 100)] = 15;
  strip(painted, 12);
  for (int i = 0; i <= 40; ++i) painted[static_cast<std::size_t>((20 + i) * 320 + 20 + i)] = paint::SwatchColour(12);
  // The driver's arrow is in the picture: at the centre, where the reset put it, before
  // the first stroke, and where the last one left it at the end.
  testing_support::DrawArrow(empty.data(), 160, 100);
  testing_support::DrawArrow(painted.data(), 60, 60);

  const Frame* before = nullptr;
  for (const Frame& frame : run.frames)
    if (frame.time_ns < 1'000'000'000) before = &frame;
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->picture.pixels == empty) << "the screen before the first stroke";
  EXPECT_TRUE(run.frames.back().picture.pixels == painted) << "the screen at the end";
  EXPECT_EQ(paint::SwatchColour(12), 12);
  EXPECT_NE(paint::SwatchColour(16), paint::SwatchColour(17));
}

// --- tune

// The bars as they stand at a frame: the note playing bright, those played blue, those to
// come dark grey. Each bar is read at its lowest row drawn.
std::string Bars(const ScreenPicture& picture) {
  std::string bars;
  for (std::size_t i = 0; i < tune::Melody().size(); ++i) {
    const Byte colour = picture.pixels[149 * 320 + 25 + 18 * i + 6];
    bars += colour == 14 ? 'Y' : colour == 1 ? 'b' : colour == 8 ? '.' : '?';
  }
  return bars;
}

TEST(TuneExample, TheBarsFollowTheTickAndTheBoxBlinksUntilAKey) {
  const HeadlessRun run = RunHeadless(tune::Main, "auto");
  EXPECT_EQ(run.code, 0);
  ASSERT_FALSE(run.frames.empty());
  // The bars step one note at a time, in order, each lit while its note plays: before it
  // the notes played, after it those to come.
  std::vector<std::size_t> lit;
  for (const Frame& frame : run.frames) {
    const std::string bars = Bars(frame.picture);
    const std::size_t playing = bars.find('Y');
    if (bars.find('?') != std::string::npos || playing == std::string::npos) continue;
    EXPECT_EQ(bars, std::string(playing, 'b') + "Y" + std::string(bars.size() - playing - 1, '.'));
    if (lit.empty() || lit.back() != playing) lit.push_back(playing);
  }
  ASSERT_EQ(lit.size(), tune::Melody().size());
  for (std::size_t i = 0; i < lit.size(); ++i) EXPECT_EQ(lit[i], i);
  EXPECT_EQ(Bars(run.frames.back().picture), std::string(tune::Melody().size(), 'b'));
  // Waiting for the key, the handler blinks the box every 9 ticks, 0.49 s: the auto key a
  // second into the wait sees it change twice or three times.
  int blinks = 0;
  Byte shown = 0;
  for (const Frame& frame : run.frames) {
    const Byte box = frame.picture.pixels[180 * 320 + 165];
    if (box != shown) ++blinks;
    shown = box;
  }
  EXPECT_GE(blinks, 2);
  EXPECT_LE(blinks, 4);
}

// --- catcher

using catcher::Falling;
using catcher::Kind;

// Falling at (x, y), in whole pixels.
Falling At(Kind kind, int x, int y) { return Falling{kind, x, y * 16}; }

TEST(CatcherLogic, AnObjectTouchesTheCartWhenTheirBoxesOverlap) {
  constexpr int kCart = 100, kTop = catcher::kCartY, kBottom = catcher::kCartY + catcher::kCartHeight;
  struct Case {
    int x, y;
    bool touches;
  };
  const Case cases[] = {
      {kCart - 12, kTop, false}, {kCart - 11, kTop, true},     // at the cart's left side
      {kCart + 23, kTop, true},  {kCart + 24, kTop, false},    // at its right side
      {kCart, kTop - 12, false}, {kCart, kTop - 11, true},     // above it, and its bottom row in the cart's top
      {kCart, kBottom - 1, true}, {kCart, kBottom, false},     // its top row in the cart's bottom, and below
  };
  for (const Case& c : cases)
    EXPECT_EQ(catcher::Touches(kCart, At(Kind::kApple, c.x, c.y)), c.touches) << "at " << c.x << ", " << c.y;
}

TEST(CatcherLogic, AStepCatchesScoresAndCostsLives) {
  constexpr int kCart = catcher::kCartStart, kAboveCart = catcher::kCartY - 12, kAboveGround = catcher::kGroundY - 12;
  struct Case {
    const char* what;
    Falling object;  // before the step, the cart at kCart
    int apples_before, lives_before, move;
    int score, lives;
    bool gone;
    catcher::Outcome outcome;
  };
  const Case cases[] = {
      {"an apple into the cart scores 10", At(Kind::kApple, kCart, kAboveCart), 0, 3, 0, 10, 3, true, {1, 0, 0}},
      {"at level 2 it scores 20", At(Kind::kApple, kCart + 20, kAboveCart), 5, 3, 0, 20, 3, true, {1, 0, 0}},
      {"a bomb into the cart costs a life", At(Kind::kBomb, kCart - 8, kAboveCart), 0, 3, 0, 0, 2, true, {0, 1, 0}},
      {"an apple on the ground costs a life", At(Kind::kApple, 0, kAboveGround), 0, 3, 0, 0, 2, true, {0, 0, 1}},
      {"an apple a pixel above it falls on", At(Kind::kApple, 0, kAboveGround - 1), 0, 3, 0, 0, 3, false, {}},
      {"a bomb on the ground is harmless", At(Kind::kBomb, 0, kAboveGround), 0, 3, 0, 0, 3, true, {}},
      {"the cart rolls into an apple beside it", At(Kind::kApple, kCart + 26, catcher::kCartY), 0, 3, 3, 10, 3, true,
       {1, 0, 0}},
      {"it rolls away from a bomb beside it", At(Kind::kBomb, kCart + 26, catcher::kCartY), 0, 3, -3, 0, 3, false, {}},
      {"the last life lost ends the game", At(Kind::kApple, 300, kAboveGround), 0, 1, 0, 0, 0, true, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    catcher::Game game;
    game.apples = c.apples_before;
    game.lives = c.lives_before;
    game.falling = {c.object};
    const catcher::Outcome outcome = catcher::Step(game, c.move);
    EXPECT_EQ(game.score, c.score) << c.what;
    EXPECT_EQ(game.lives, c.lives) << c.what;
    EXPECT_EQ(game.falling.empty(), c.gone) << c.what;
    EXPECT_EQ(outcome.apples_caught, c.outcome.apples_caught) << c.what;
    EXPECT_EQ(outcome.bombs_caught, c.outcome.bombs_caught) << c.what;
    EXPECT_EQ(outcome.apples_lost, c.outcome.apples_lost) << c.what;
    EXPECT_EQ(catcher::GameOver(game), c.lives == 0) << c.what;
  }
}

TEST(CatcherLogic, TheCartStopsAtTheEdgesFacingTheWayItWent) {
  catcher::Game game;
  game.cart_x = 1;
  catcher::Step(game, -3);
  EXPECT_EQ(game.cart_x, 0);
  EXPECT_TRUE(game.facing_left);
  catcher::Step(game, 0);
  EXPECT_TRUE(game.facing_left) << "standing, it keeps facing left";
  game.cart_x = 295;
  catcher::Step(game, 3);
  EXPECT_EQ(game.cart_x, 320 - catcher::kCartWidth);
  EXPECT_FALSE(game.facing_left);
}

// The documented game: three apples caught, a bomb, a fourth apple, two lost; game over.
constexpr const char* kCatcherScript = "Space Left+1.5s/0.15s Right+2.05s/0.44s Left+0.71s/0.41s Right+1.28s/0.3s";

bool Dark(const platform::Palette& palette) {
  return std::all_of(palette.begin(), palette.end(), [](const Rgb6& colour) { return colour == Rgb6{}; });
}

// The run's frames while the palette is lit, in stretches apart: a whole copy is made in
// the dark, so only the stretches need to show whole pictures.
std::vector<std::vector<const Frame*>> LitStretches(const std::vector<Frame>& frames) {
  std::vector<std::vector<const Frame*>> stretches;
  bool dark = true;
  for (const Frame& frame : frames) {
    const bool now_dark = Dark(frame.picture.palette);
    if (!now_dark && dark) stretches.emplace_back();
    if (!now_dark) stretches.back().push_back(&frame);
    dark = now_dark;
  }
  return stretches;
}

// A sprite as it shows: the cart flipped when it faces left.
struct Shape {
  char name;
  const lumarc::Surface& sprite;
  bool flip;
  Byte at(int x, int y) const { return sprite.at(flip ? sprite.width() - 1 - x : x, y); }
  int first_column() const {  // of the top row's first pixel
    for (int x = 0; x < sprite.width(); ++x)
      if (at(x, 0) != 0) return x;
    return -1;
  }
};
const Shape kShapes[] = {{'a', catcher::AppleSprite(), false},
                         {'b', catcher::BombSprite(), false},
                         {'>', catcher::CartSprite(), false},
                         {'<', catcher::CartSprite(), true}};

struct Placed {
  char name;
  int x, y;
};

// The whole sprites that a game frame shows below its status bar: every pixel there is the
// background's or one of a whole sprite's (the mouse's arrow, at `arrow` when there, is
// left aside, with what it covers). A sprite's first pixel, row by row, is of the outline,
// which the scene never has: so the first pixel unlike the scene starts a sprite, unless
// the arrow covers that start. Sets `error` for a pixel that is none, as where a frame shows
// a sprite half drawn.
std::vector<Placed> WholeSprites(const ScreenPicture& picture, std::string& error, const Placed* arrow = nullptr) {
  const lumarc::Buffer& scene = catcher::Background();
  std::vector<bool> seen(64000, false);
  if (arrow) {
    std::vector<Byte> marks(64000, 1);
    testing_support::DrawArrow(marks.data(), arrow->x, arrow->y);  // 0 or 15 where it draws
    for (std::size_t i = 0; i < marks.size(); ++i) seen[i] = marks[i] != 1;
  }
  auto pixel = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y * 320 + x)]; };
  // Whether `shape` shows whole with its top-left corner at (left, top); marks it seen.
  auto whole_at = [&](const Shape& shape, int left, int top) {
    const int w = shape.sprite.width(), h = shape.sprite.height();
    if (left < 0 || top < catcher::kStatusHeight || left + w > 320 || top + h > 200) return false;
    for (int sy = 0; sy < h; ++sy)
      for (int sx = 0; sx < w; ++sx) {
        if (seen[static_cast<std::size_t>((top + sy) * 320 + left + sx)]) continue;
        const Byte want = shape.at(sx, sy) != 0 ? shape.at(sx, sy) : scene.at(left + sx, top + sy);
        if (pixel(left + sx, top + sy) != want) return false;
      }
    for (int sy = 0; sy < h; ++sy)
      for (int sx = 0; sx < w; ++sx) seen[static_cast<std::size_t>((top + sy) * 320 + left + sx)] = true;
    return true;
  };
  std::vector<Placed> placed;
  auto find = [&](int x, int y) {
    for (const Shape& shape : kShapes)
      if (whole_at(shape, x - shape.first_column(), y)) return placed.push_back({shape.name, x - shape.first_column(), y}), true;
    if (!arrow) return false;
    for (const Shape& shape : kShapes)
      for (int top = y - shape.sprite.height() + 1; top <= y; ++top)
        for (int left = x - shape.sprite.width() + 1; left <= x; ++left)
          if (whole_at(shape, left, top)) return placed.push_back({shape.name, left, top}), true;
    return false;
  };
  for (int y = catcher::kStatusHeight; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (seen[static_cast<std::size_t>(y * 320 + x)] || pixel(x, y) == scene.at(x, y)) continue;
      if (!find(x, y)) {
        error = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is the scene's nor a whole sprite's";
        return placed;
      }
    }
  return placed;
}

// The one cart among the sprites: '>' or '<' and its place.
Placed CartOf(const std::vector<Placed>& placed) {
  Placed cart{'?', -1, -1};
  int carts = 0;
  for (const Placed& p : placed)
    if (p.name == '<' || p.name == '>') cart = p, ++carts;
  return carts == 1 ? cart : Placed{'?', -1, -1};
}

// The status bar as it should read: the score in the 5x8 font, then the BIOS's hearts for
// the lives, or its game-over line.
std::vector<Byte> StatusBar(int score, int lives, bool over) {
  testing_support::TestMachine machine;  // the BIOS's characters are read from its ROM
  lumarc::Surface bar(320, catcher::kStatusHeight);
  lumarc::DrawString(bar, 4, 2, 15, "SCORE " + std::to_string(score));
  if (over)
    lumarc::DrawString(bar, 124, 2, 14, "GAME OVER", lumarc::Font::kBios8x8);
  else
    lumarc::DrawString(bar, 292, 2, 12, std::string(static_cast<std::size_t>(lives), '\x03'), lumarc::Font::kBios8x8);
  return {bar.data(), bar.data() + 320 * catcher::kStatusHeight};
}
std::vector<Byte> StatusOf(const ScreenPicture& picture) {
  return {picture.pixels.begin(), picture.pixels.begin() + 320 * catcher::kStatusHeight};
}

TEST(CatcherExample, TheDocumentedGameShowsOnlyWholeFramesAndEndsWithItsScore) {
  const lumarc::Buffer& scene = catcher::Background();
  for (const Shape& shape : kShapes) ASSERT_EQ(shape.at(shape.first_column(), 0), catcher::kOutline) << shape.name;
  for (int y = catcher::kStatusHeight; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_NE(scene.at(x, y), catcher::kOutline) << x << ", " << y;

  const HeadlessRun run = RunHeadless(catcher::Main, kCatcherScript);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.console, "Final score: 40\n");
  // The blank screen of the mode set, the title, the game: each lit while it is whole.
  const auto stretches = LitStretches(run.frames);
  ASSERT_EQ(stretches.size(), 3u);
  for (const Frame* frame : stretches[0]) EXPECT_EQ(frame->picture.pixels, std::vector<Byte>(64000, 0));
  for (const Frame* frame : stretches[1]) EXPECT_TRUE(frame->picture.pixels == stretches[1][0]->picture.pixels);
  const std::vector<const Frame*>& game = stretches[2];
  ASSERT_GT(game.size(), 600u);  // 9 s of play and the game-over line

  // The first frame: the scene, the cart in the middle and the full status bar.
  std::vector<Byte> start(scene.data(), scene.data() + 64000);
  const lumarc::Surface& cart = catcher::CartSprite();
  for (int y = 0; y < cart.height(); ++y)
    for (int x = 0; x < cart.width(); ++x)
      if (cart.at(x, y) != 0) start[static_cast<std::size_t>((catcher::kCartY + y) * 320 + catcher::kCartStart + x)] = cart.at(x, y);
  const std::vector<Byte> full_bar = StatusBar(0, 3, false);
  std::copy(full_bar.begin(), full_bar.end(), start.begin());
  EXPECT_TRUE(game.front()->picture.pixels == start);

  // Every frame whole, and a step of the game at every retrace: at level 1, which this game
  // never leaves, each object falls a pixel a retrace from where it came in at the top, so
  // a frame copied in part (some objects moved, some not yet) shows as one that is not.
  std::vector<int> cart_way;  // the cart's places, each once in a row
  int apples_seen = 0, bombs_seen = 0;
  for (std::size_t i = 0; i < game.size(); ++i) {
    const Frame& frame = *game[i];
    std::string error;
    const std::vector<Placed> placed = WholeSprites(frame.picture, error);
    ASSERT_EQ(error, "") << "at " << frame.time_ns << " ns";
    const Placed cart_at = CartOf(placed);
    ASSERT_NE(cart_at.name, '?') << "not one cart at " << frame.time_ns << " ns";
    if (cart_way.empty() || cart_way.back() != cart_at.x) cart_way.push_back(cart_at.x);
    for (const Placed& p : placed) apples_seen += p.name == 'a', bombs_seen += p.name == 'b';
    // Once the game is over only the palette changes, as it fades.
    if (i == 0 || frame.picture.pixels == game[i - 1]->picture.pixels) continue;
    const std::vector<Placed> before = WholeSprites(game[i - 1]->picture, error);
    const auto retraces = static_cast<int>(RetraceOf(frame.time_ns) - RetraceOf(game[i - 1]->time_ns));
    for (const Placed& p : placed) {
      if ((p.name != 'a' && p.name != 'b') || p.y == catcher::kStatusHeight) continue;  // not just come in
      int fell = -1;
      for (const Placed& q : before)
        if (q.name == p.name && q.x == p.x && q.y < p.y && (fell < 0 || p.y - q.y < fell)) fell = p.y - q.y;
      EXPECT_EQ(fell, retraces) << p.name << " at " << p.x << ", " << p.y << ", " << frame.time_ns << " ns";
    }
  }
  // The cart goes where the held keys took it, 3 pixels a frame: where it starts, turns
  // and ends.
  std::vector<int> turns = {cart_way.front()};
  for (std::size_t i = 1; i + 1 < cart_way.size(); ++i)
    if ((cart_way[i] - cart_way[i - 1] > 0) != (cart_way[i + 1] - cart_way[i] > 0)) turns.push_back(cart_way[i]);
  turns.push_back(cart_way.back());
  for (std::size_t i = 1; i < cart_way.size(); ++i) EXPECT_EQ(std::abs(cart_way[i] - cart_way[i - 1]), 3) << i;
  EXPECT_EQ(turns, (std::vector<int>{catcher::kCartStart, 118, 211, 124, 187}));
  EXPECT_GT(apples_seen, 0);
  EXPECT_GT(bombs_seen, 0);
  EXPECT_EQ(StatusOf(game.back()->picture), StatusBar(40, 0, true)) << "the game-over line";
}

TEST(CatcherExample, TheCartRollsAfterTheMouseUnderItsArrow) {
  const HeadlessRun run = RunHeadless(catcher::Main, "Space@1s move@2s:40,100 Esc@4s", true);
  EXPECT_EQ(run.code, 0);
  const auto stretches = LitStretches(run.frames);
  ASSERT_EQ(stretches.size(), 3u);
  // The arrow where the reset put it, then where the mouse took it; the cart rolls until
  // it stands centred under the pointer, and faces the way it rolled.
  const Placed centre{'^', 160, 100}, moved{'^', 40, 100};
  for (const Frame* frame : stretches[2]) {
    const Placed& arrow = frame->time_ns < 2'000'000'000 ? centre : moved;
    std::string error;
    WholeSprites(frame->picture, error, &arrow);
    ASSERT_EQ(error, "") << "at " << frame->time_ns << " ns";
    std::vector<Byte> with_arrow = frame->picture.pixels;
    testing_support::DrawArrow(with_arrow.data(), arrow.x, arrow.y);
    ASSERT_TRUE(with_arrow == frame->picture.pixels) << "the arrow not whole at " << frame->time_ns << " ns";
  }
  std::string error;
  const Placed cart = CartOf(WholeSprites(stretches[2].back()->picture, error, &moved));
  EXPECT_EQ(cart.name, '<');
  EXPECT_EQ(cart.x, 40 - catcher::kCartWidth / 2);
}

// --- recordings through the programs' entry

class ExampleRecording : public testing_support::CaptureDir {
 protected:
  int Run(void (*program)(), std::vector<std::string> words) {
    words.insert(words.begin(), "example");
    return testing_support::RunCaptured(platform::ProgramInfo{"example", "a test", ""}, std::move(words), program,
                                        errors_);
  }
  std::string errors_;
};

TEST_F(ExampleRecording, EachExampleRunsWithAutoKeysToZeroAndRecordsAValidGif) {
  struct Case {
    const char* name;
    void (*program)();
    int min_frames;
  };
  const Case cases[] = {
      {"plasma", plasma::Main, 20}, {"sprite", sprite::Main, 2},   {"paint", paint::Main, 2},
      {"tune", tune::Main, 40},     {"catcher", catcher::Main, 100}};
  for (const Case& c : cases) {
    const std::string gif_path = path(std::string(c.name) + ".gif");
    EXPECT_EQ(Run(c.program, {"--headless", "--keys", "auto", "--record", gif_path}), 0) << c.name << ": " << errors_;
    auto gif = testing_support::SlurpGif(gif_path);
    ASSERT_TRUE(gif) << c.name;
    EXPECT_GE(gif->ImageCount, c.min_frames) << c.name;
  }
}

// Only the DAC changes: entry 0, the colour of the whole cleared screen, every 100 ms.
void DacOnly() {
  platform::Registers regs;
  regs.ax = 0x0013;
  platform::Intr(0x10, regs);
  for (Byte level = 0; level < 60; level += 10) {
    platform::WaitMs(100);
    platform::OutPort(0x3C8, 0);
    platform::OutPort(0x3C9, level);
    platform::OutPort(0x3C9, 0);
    platform::OutPort(0x3C9, 0);
  }
  platform::WaitMs(100);
}

TEST_F(ExampleRecording, AProgramThatOnlyWritesTheDacRecordsNewFrames) {
  ASSERT_EQ(Run(DacOnly, {"--headless", "--record", path("dac.gif")}), 0) << errors_;
  auto gif = testing_support::SlurpGif(path("dac.gif"));
  ASSERT_TRUE(gif);
  // The cleared screen in black, then five reds (the first write, 0, changes nothing).
  EXPECT_EQ(gif->ImageCount, 6);
}

// The recorded sound has the pitches that the melody asks for, each note starting at a
// tick of the timer and lasting its ticks.
TEST_F(ExampleRecording, TheTunesRecordedNotesHaveThePitchesOfItsMelody) {
  ASSERT_EQ(Run(tune::Main, {"--headless", "--keys", "auto", "--record-audio", path("tune.wav")}), 0) << errors_;
  const auto samples = testing_support::ReadWav(path("tune.wav"));
  ASSERT_TRUE(samples);
  const auto onset = static_cast<std::size_t>(
      std::find_if(samples->begin(), samples->end(), [](std::int16_t s) { return s != 0; }) - samples->begin());
  constexpr double kSamplesPerTick = 65536.0 / 1193182.0 * 48000.0;
  // The first note begins at a tick.
  const double ticks_in = static_cast<double>(onset) / kSamplesPerTick;
  EXPECT_NEAR(ticks_in, std::round(ticks_in), 1.0 / kSamplesPerTick);
  for (std::size_t i = 0; i < tune::Melody().size(); ++i) {
    const tune::Note& note = tune::Melody()[i];
    const double start = static_cast<double>(onset) + tune::NoteStartTick(i) * kSamplesPerTick;
    const auto from = static_cast<std::size_t>(start + 0.25 * note.ticks * kSamplesPerTick);
    const auto to = static_cast<std::size_t>(start + 0.75 * (note.ticks - 1) * kSamplesPerTick);
    EXPECT_NEAR(testing_support::ZeroCrossingHz(*samples, from, to), note.hz, note.hz * 0.005) << "note " << i;
  }
}

// Each effect sounds at its pitch when it plays: in the documented game the apples caught,
// the bomb, the apple lost and the game over, in that order.
TEST_F(ExampleRecording, TheCatchersEffectsSoundAtTheirPitches) {
  ASSERT_EQ(Run(catcher::Main, {"--headless", "--keys", kCatcherScript, "--record-audio", path("catcher.wav")}), 0)
      << errors_;
  const auto samples = testing_support::ReadWav(path("catcher.wav"));
  ASSERT_TRUE(samples);
  // The stretches of sound, each ending where 10 ms pass in silence; the first tone of each
  // measured over its first 40 ms, which every effect's first tone outlasts.
  constexpr std::size_t kQuiet = 480, kMeasured = 40 * 48;
  std::vector<double> pitches;
  std::size_t quiet = kQuiet;
  for (std::size_t i = 0; i < samples->size(); ++i) {
    if ((*samples)[i] == 0) {
      ++quiet;
      continue;
    }
    if (quiet >= kQuiet) pitches.push_back(testing_support::ZeroCrossingHz(*samples, i, i + kMeasured));
    quiet = 0;
  }
  const std::vector<double> expected = {catcher::kCatchHz, catcher::kCatchHz, catcher::kCatchHz, catcher::kBombHz,
                                        catcher::kCatchHz, catcher::kMissHz,  catcher::kGameOverHz};
  ASSERT_EQ(pitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(pitches[i], expected[i], expected[i] * 0.005) << "effect " << i;
}

}  // namespace
