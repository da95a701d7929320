// Catch the falling apples in a cart and keep clear of the bombs: a game of the period on
// Lumarc's extension. The cart rolls while the cursor keys are held (or after the mouse);
// each frame is composed in a buffer and what changed goes to the screen in the retrace;
// a handler of the timer's tick ends the speaker's effects. Three apples lost or bombs
// caught end the game, as does Esc.
#pragma once

#include <cstdint>
#include <vector>

#include "lumarc/ext/buffer.h"
#include "platform/run_program.h"

namespace catcher {

using platform::Byte;
using platform::Word;

// The screen: a status bar at the top, the sky below it, the ground from kGroundY down.
constexpr int kScreenWidth = lumarc::Buffer::kWidth;
constexpr int kStatusHeight = 12;
constexpr int kGroundY = 184;
constexpr int kCartWidth = 24;
constexpr int kCartHeight = 13;
constexpr int kCartY = kGroundY - kCartHeight;  // the cart stands on the ground
constexpr int kCartStart = (kScreenWidth - kCartWidth) / 2;
constexpr int kCartStep = 3;   // pixels a frame while a key is held
constexpr int kObjectSize = 12;
constexpr int kLives = 3;
// The colour of the sprites' outlines, which nothing else in the scene uses.
constexpr Byte kOutline = 16;

// The speaker's effects: an apple caught, an apple lost, a bomb caught, the game over.
constexpr Word kCatchHz = 880, kMissHz = 220, kBombHz = 110, kGameOverHz = 523;

enum class Kind { kApple, kBomb };

// A falling apple or bomb: its top-left corner, the height in sixteenths of a pixel.
struct Falling {
  Kind kind = Kind::kApple;
  int x = 0;
  int y16 = kStatusHeight * 16;
  int y() const { return y16 / 16; }
};

struct Game {
  int cart_x = kCartStart;
  bool facing_left = false;
  int score = 0;
  int lives = kLives;
  int apples = 0;  // caught so far
  std::vector<Falling> falling;
};

// What one step did.
struct Outcome {
  int apples_caught = 0;
  int bombs_caught = 0;
  int apples_lost = 0;
};

// The level rises every 5 apples caught; with it the fall speeds up (1 pixel a frame at
// level 1, a quarter more each level, 3 at most), the objects come more often (every
// SpawnTicks ticks of the timer) and an apple scores 10 points a level.
int Level(const Game& game);
int FallSixteenths(int level);
std::uint32_t SpawnTicks(int level);

// Whether a falling object touches the cart at `cart_x`: their boxes overlap.
bool Touches(int cart_x, const Falling& object);
// One frame: the cart moves `move` pixels (kept on the screen, facing the way it went),
// everything falls; what touches the cart is caught, an object that reaches the ground is
// gone. An apple caught scores, a bomb caught or an apple on the ground costs a life.
Outcome Step(Game& game, int move);
bool GameOver(const Game& game);

// The scene and the sprites (colour 0 transparent); the cart faces right.
const lumarc::Buffer& Background();
const lumarc::Surface& AppleSprite();
const lumarc::Surface& BombSprite();
const lumarc::Surface& CartSprite();

// What --help says of it.
platform::ProgramInfo Info();

// The program: the title until a key, the game, its end; writes the final score and ends
// with code 0.
void Main();

}  // namespace catcher
