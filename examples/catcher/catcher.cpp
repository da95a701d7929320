#include "catcher/catcher.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "lumarc/ext/extension.h"
#include "platform/runtime.h"

namespace catcher {

namespace {

constexpr Byte kEscape = 27;
constexpr Byte kBlack = 0, kRed = 12, kYellow = 14, kWhite = 15;

// A sprite from rows of letters: '.' is transparent, every letter a colour.
lumarc::Surface Sprite(std::span<const char* const> rows, Byte (*colour)(char)) {
  lumarc::Surface sprite(static_cast<int>(std::string_view(rows[0]).size()), static_cast<int>(rows.size()));
  for (int y = 0; y < sprite.height(); ++y)
    for (int x = 0; x < sprite.width(); ++x) sprite.at(x, y) = colour(rows[static_cast<std::size_t>(y)][x]);
  return sprite;
}

Byte SpriteColour(char c) {
  switch (c) {
    case 'k': return kOutline;
    case 'r': return 40;   // red
    case 'd': return 4;    // dark red
    case 'w': return 15;   // white
    case 'g': return 48;   // green
    case 'b': return 20;   // dark grey
    case 'l': return 26;   // light grey
    case 'f': return 6;    // brown
    case 'y': return 14;   // yellow
    case 'o': return 42;   // orange
    case 'h': return 24;   // grey
    default: return 0;
  }
}

// --- the speaker's effects, ended by the timer's tick

struct Tone {
  Word hz;
  Word ticks;  // how many ticks it sounds: 2 ticks last 55 to 110 ms
};
constexpr std::array<Tone, 2> kCatch = {{{kCatchHz, 2}, {kCatchHz * 3 / 2, 2}}};
constexpr std::array<Tone, 1> kMiss = {{{kMissHz, 4}}};
constexpr std::array<Tone, 1> kBomb = {{{kBombHz, 6}}};
constexpr std::array<Tone, 3> kGameOver = {{{kGameOverHz, 3}, {392, 3}, {262, 6}}};

// The handler's and the main loop's, both on the program's thread.
std::span<const Tone> effect;  // the tones still to sound, the first sounding now
Word ticks_left = 0;
lumarc::InterruptHandler previous_handler = nullptr;

void Play(std::span<const Tone> tones) {
  effect = tones;
  ticks_left = tones.front().ticks;
  lumarc::Sound(tones.front().hz);
}

// At each tick: the next tone of the effect when its time is up, or silence after the last.
void EffectTick() {
  if (!effect.empty() && --ticks_left == 0) {
    effect = effect.subspan(1);
    if (effect.empty())
      lumarc::NoSound();
    else
      Play(effect);
  }
  previous_handler();
}

// --- the screen

struct Rect {
  int x, y, w, h;
};

Rect StatusRect() { return {0, 0, kScreenWidth, kStatusHeight}; }
Rect CartRect(int cart_x) { return {cart_x, kCartY, kCartWidth, kCartHeight}; }
Rect ObjectRect(const Falling& object) { return {object.x, object.y(), kObjectSize, kObjectSize}; }

bool mouse_present = false;

// The frame's rectangles to the screen, in the retrace, the mouse pointer hidden meanwhile
// so that it takes no pixel of theirs with it when it moves.
void Present(const lumarc::Buffer& frame, const std::vector<Rect>& rects) {
  lumarc::WaitRetrace();
  if (mouse_present) lumarc::HideMouse();
  for (const Rect& r : rects)
    lumarc::BlitRect(frame, static_cast<Word>(r.x), static_cast<Word>(r.y), static_cast<Word>(r.w),
                     static_cast<Word>(r.h));
  if (mouse_present) lumarc::ShowMouse();
}

// The whole frame to the screen: a copy of it takes longer than a frame (19.2 ms at the
// 386's pace), so the palette goes black first and comes back in the retrace after the
// copy, and no retrace shows the screen half copied.
void PresentWhole(const lumarc::Buffer& frame, const lumarc::Palette& palette) {
  lumarc::FadePalette(0, 0, 0, 8);
  if (mouse_present) lumarc::HideMouse();
  lumarc::BlitBuffer(frame);
  if (mouse_present) lumarc::ShowMouse();
  lumarc::WaitRetrace();
  lumarc::SetColours(0, 256, palette.data());
}

// What the status bar shows: the score in the 5x8 font, the lives as the BIOS's hearts (its
// character 03h), or the game-over line in the BIOS's characters.
struct Status {
  int score = 0;
  int lives = 0;
  bool over = false;
  friend bool operator==(const Status&, const Status&) = default;
};

Status StatusOf(const Game& game, bool over) { return {game.score, game.lives, over}; }

void Compose(lumarc::Buffer& frame, const Game& game, bool over) {
  frame = Background();
  lumarc::DrawString(frame, 4, 2, kWhite, "SCORE " + std::to_string(game.score));
  if (over)
    lumarc::DrawString(frame, 124, 2, kYellow, "GAME OVER", lumarc::Font::kBios8x8);
  else
    lumarc::DrawString(frame, 316 - 8 * kLives, 2, kRed, std::string(static_cast<std::size_t>(game.lives), '\x03'),
                       lumarc::Font::kBios8x8);
  for (const Falling& object : game.falling)
    lumarc::Blit(frame, object.x, object.y(), object.kind == Kind::kApple ? AppleSprite() : BombSprite(),
                 {.transparent = 0});
  lumarc::Blit(frame, game.cart_x, kCartY, CartSprite(), {.transparent = 0, .flip_x = game.facing_left});
}

// Where the sprites are in this frame: with those of the frame before, what is copied.
void SpriteRects(const Game& game, std::vector<Rect>& rects) {
  rects.clear();
  for (const Falling& object : game.falling) rects.push_back(ObjectRect(object));
  rects.push_back(CartRect(game.cart_x));
}

void ShowTitle(lumarc::Buffer& frame, const lumarc::Palette& palette) {
  frame = Background();
  lumarc::DrawString(frame, 132, 48, kYellow, "CATCHER", lumarc::Font::kBios8x8);
  lumarc::DrawString(frame, 48, 70, kWhite, "Catch the apples, not the bombs!");
  lumarc::DrawString(frame, 41, 84, kWhite, "Left and Right, or the mouse; Esc");
  lumarc::DrawString(frame, 101, 110, kYellow, "Press a key");
  lumarc::Blit(frame, 130, 130, AppleSprite(), {.transparent = 0});
  lumarc::Blit(frame, 178, 130, BombSprite(), {.transparent = 0});
  lumarc::Blit(frame, kCartStart, kCartY, CartSprite(), {.transparent = 0});
  PresentWhole(frame, palette);
}

}  // namespace

int Level(const Game& game) { return 1 + game.apples / 5; }
int FallSixteenths(int level) { return std::min(12 + 4 * level, 48); }
std::uint32_t SpawnTicks(int level) { return static_cast<std::uint32_t>(std::max(4, 12 - level)); }

bool Touches(int cart_x, const Falling& object) {
  return object.x < cart_x + kCartWidth && cart_x < object.x + kObjectSize && object.y() < kCartY + kCartHeight &&
         kCartY < object.y() + kObjectSize;
}

Outcome Step(Game& game, int move) {
  Outcome outcome;
  if (move != 0) game.facing_left = move < 0;
  game.cart_x = std::clamp(game.cart_x + move, 0, kScreenWidth - kCartWidth);
  const int level = Level(game);
  std::erase_if(game.falling, [&](Falling& object) {
    object.y16 += FallSixteenths(level);
    const bool apple = object.kind == Kind::kApple;
    if (Touches(game.cart_x, object)) {
      if (apple) {
        ++outcome.apples_caught;
        ++game.apples;
        game.score += 10 * level;
      } else {
        ++outcome.bombs_caught;
        game.lives = std::max(0, game.lives - 1);
      }
      return true;
    }
    if (object.y() + kObjectSize <= kGroundY) return false;
    if (apple) {
      ++outcome.apples_lost;
      game.lives = std::max(0, game.lives - 1);
    }
    return true;
  });
  return outcome;
}

bool GameOver(const Game& game) { return game.lives == 0; }

const lumarc::Buffer& Background() {
  static const lumarc::Buffer background = [] {
    lumarc::Buffer scene;
    constexpr std::array<Byte, 4> kSky = {79, 78, 77, 76};  // light blue, lighter toward the ground
    const int band = (kGroundY - kStatusHeight) / static_cast<int>(kSky.size());
    for (std::size_t i = 0; i < kSky.size(); ++i)
      lumarc::FillRect(scene, 0, kStatusHeight + static_cast<int>(i) * band, kScreenWidth, band + 1, kSky[i]);
    lumarc::FillCircle(scene, 270, 40, 14, 44);  // the sun
    lumarc::FillEllipse(scene, 70, kGroundY, 110, 42, 120);
    lumarc::FillEllipse(scene, 250, kGroundY, 100, 26, 2);
    lumarc::FillRect(scene, 0, kGroundY, kScreenWidth, 200 - kGroundY, 6);
    lumarc::DrawHLine(scene, 0, kGroundY, kScreenWidth, 10);
    lumarc::FillRect(scene, 0, 0, kScreenWidth, kStatusHeight, kBlack);
    return scene;
  }();
  return background;
}

// Each sprite's first pixel, row by row, is of the outline: the tests find sprites by it.
const lumarc::Surface& AppleSprite() {
  static const char* const kRows[] = {
      "......k.....", "......kgg...", "..kkk.kkkk..", ".krrrkrrrrk.", "krwwrrrrrrrk", "krwrrrrrrrrk",
      "krrrrrrrrrdk", "krrrrrrrrrdk", "krrrrrrrrddk", ".krrrrrrddk.", "..krrkkrdk..", "...kk..kk...",
  };
  static const lumarc::Surface sprite = Sprite(kRows, SpriteColour);
  return sprite;
}

const lumarc::Surface& BombSprite() {
  static const char* const kRows[] = {
      ".........k..", "........kyk.", ".......kfk..", "....kkkfk...", "..kkbbbbkk..", ".kbllbbbbbk.",
      ".kblbbbbbbk.", "kbbbbbbbbbbk", "kbbbbbbbbbbk", ".kbbbbbbbbk.", "..kbbbbbbk..", "...kkkkkk...",
  };
  static const lumarc::Surface sprite = Sprite(kRows, SpriteColour);
  return sprite;
}

// A wheelbarrow: the handles behind, the wheel in front. Its top row ends in the outline
// at both sides, so that it starts with it facing either way.
const lumarc::Surface& CartSprite() {
  static const char* const kRows[] = {
      "....kkkkkkkkkkkkkkkkkkkk", "....kooooooooooooooooook", "kkkkkooooooooooooooooook",
      ".....kooooooooooooooook.", "......koooooooooooooook.", ".......kkkkkkkkkkkkkkk..",
      ".......k........kkkk....", ".......k.......khhhhk...", ".......k......khhkkhhk..",
      ".......k......khkkkkhk..", ".......k......khhkkhhk..", ".......k.......khhhhk...",
      "......kkk.......kkkk....",
  };
  static const lumarc::Surface sprite = Sprite(kRows, SpriteColour);
  return sprite;
}

platform::ProgramInfo Info() {
  return {"catcher", "Catch the falling apples in a cart, not the bombs: the cursor keys or the mouse; Esc ends it.",
          ""};
}

void Main() {
  lumarc::StartGraphicsProgram();
  lumarc::Palette palette;
  lumarc::GetColours(0, 256, palette.data());
  mouse_present = lumarc::MouseReset() != 0;
  if (mouse_present) lumarc::ShowMouse();  // the reset leaves it hidden

  static lumarc::Buffer frame;
  ShowTitle(frame, palette);
  if (platform::NextKey() == 0) platform::NextKey();
  // The game's randomness starts at the key: a scripted run plays the same game each time.
  platform::SeedRandom();

  effect = {};
  previous_handler = lumarc::GetVector(0x1C);
  lumarc::SetVector(0x1C, EffectTick);

  Game game;
  Compose(frame, game, false);
  PresentWhole(frame, palette);
  std::vector<Rect> shown, rects;
  SpriteRects(game, shown);
  Status status = StatusOf(game, false);
  std::uint32_t last_spawn = lumarc::Ticks();
  Word mouse_x = 0, mouse_y = 0, buttons = 0;
  if (mouse_present) lumarc::ReadMouse(mouse_x, mouse_y, buttons);
  int mouse_target = -1;  // where the cart rolls to after the mouse, or -1

  bool quit = false;
  while (!quit && !GameOver(game)) {
    while (platform::KeyWaiting()) {
      const Byte code = platform::NextKey();
      if (code == 0) platform::NextKey();  // an extended key's second code
      if (code == kEscape) quit = true;
    }
    int move = 0;
    if (lumarc::KeyHeld(lumarc::kScanLeft)) move -= kCartStep;
    if (lumarc::KeyHeld(lumarc::kScanRight)) move += kCartStep;
    if (mouse_present) {
      const Word last_x = mouse_x;
      lumarc::ReadMouse(mouse_x, mouse_y, buttons);
      if (mouse_x != last_x) mouse_target = std::clamp(mouse_x - kCartWidth / 2, 0, kScreenWidth - kCartWidth);
    }
    if (move != 0)
      mouse_target = -1;
    else if (mouse_target >= 0)
      move = std::clamp(mouse_target - game.cart_x, -kCartStep, kCartStep);

    const Outcome outcome = Step(game, move);
    if (lumarc::Ticks() - last_spawn >= SpawnTicks(Level(game))) {
      last_spawn = lumarc::Ticks();
      const Kind kind = platform::RandomBelow(4) == 0 ? Kind::kBomb : Kind::kApple;
      game.falling.push_back({kind, platform::RandomBelow(kScreenWidth - kObjectSize + 1)});
    }
    if (GameOver(game))
      Play(kGameOver);
    else if (outcome.bombs_caught > 0)
      Play(kBomb);
    else if (outcome.apples_lost > 0)
      Play(kMiss);
    else if (outcome.apples_caught > 0)
      Play(kCatch);

    // Copied: where the sprites were and where they are, the status bar when it changed.
    // The cart goes at every frame, moved or not, so that the loop draws at each one and
    // never looks like a wait for a key.
    Compose(frame, game, GameOver(game));
    SpriteRects(game, rects);
    const auto now_shown = static_cast<std::ptrdiff_t>(rects.size());
    rects.insert(rects.end(), shown.begin(), shown.end());
    shown.assign(rects.begin(), rects.begin() + now_shown);
    if (const Status now = StatusOf(game, GameOver(game)); now != status) {
      status = now;
      rects.push_back(StatusRect());
    }
    Present(frame, rects);
  }

  if (quit) {
    Compose(frame, game, true);
    Present(frame, {StatusRect()});
  }
  // The game-over line for 3 seconds, or until a key.
  constexpr std::uint32_t kGameOverTicks = 55;
  const std::uint32_t over_at = lumarc::Ticks();
  while (lumarc::Ticks() - over_at < kGameOverTicks && !platform::KeyWaiting()) platform::WaitMs(20);
  lumarc::SetVector(0x1C, previous_handler);
  lumarc::NoSound();
  lumarc::FadePalette(0, 0, 0, 16);
  platform::CloseGraph();
  platform::ConsoleWrite("Final score: " + std::to_string(game.score));
  platform::ConsoleNewLine();
  platform::EndProgram(0);
}

}  // namespace catcher
