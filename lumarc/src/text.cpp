// Text in the BIOS's 8x8 characters, cell by cell, and in the library's own 5x8 font,
// drawn pixel by pixel with Plot.
#include "lumarc/text.h"

#include <algorithm>
#include <cstddef>

#include "platform/types.h"
#include "word_loop.h"

namespace lumarc {

namespace {

using detail::Plus;

// Glyphs without a design of their own: columns 5 and 8, two bars the height of the cell.
constexpr Glyph kBars{0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09};

// A text counts up to 255 characters; the rest of a longer view is ignored.
constexpr std::size_t kMaxTextLength = 255;

Text Counted(Text text) { return text.substr(0, std::min(text.size(), kMaxTextLength)); }

}  // namespace

const std::array<Glyph, 26> LowerGlyphs{{
    {0x00, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00},  // a
    {0x40, 0x40, 0x40, 0x78, 0x44, 0x44, 0x78, 0x00},  // b
    kBars,                                             // c
    kBars,                                             // d
    {0x00, 0x00, 0x38, 0x44, 0x7C, 0x40, 0x3C, 0x00},  // e
    {0x0C, 0x10, 0x10, 0x38, 0x10, 0x10, 0x10, 0x00},  // f
    kBars,                                             // g
    {0x40, 0x40, 0x40, 0x70, 0x48, 0x48, 0x48, 0x00},  // h
    {0x08, 0x00, 0x38, 0x08, 0x08, 0x08, 0x3C, 0x00},  // i
    kBars,                                             // j
    kBars,                                             // k
    {0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00},  // l
    {0x00, 0x00, 0x76, 0x4A, 0x4A, 0x42, 0x42, 0x00},  // m
    {0x00, 0x00, 0x7C, 0x42, 0x42, 0x42, 0x42, 0x00},  // n
    {0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00},  // o
    kBars,                                             // p
    kBars,                                             // q
    {0x00, 0x00, 0x78, 0x64, 0x60, 0x60, 0x60, 0x00},  // r
    {0x00, 0x00, 0x3C, 0x40, 0x38, 0x04, 0x78, 0x00},  // s
    {0x00, 0x18, 0x3C, 0x18, 0x18, 0x18, 0x06, 0x00},  // t
    {0x00, 0x00, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00},  // u
    kBars,                                             // v
    {0x00, 0x00, 0x63, 0x63, 0x6B, 0x6B, 0x14, 0x00},  // w
    kBars,                                             // x
    kBars,                                             // y
    kBars,                                             // z
}};

const std::array<Glyph, 26> UpperGlyphs{{
    {0x18, 0x24, 0x66, 0x7E, 0x42, 0x42, 0x42, 0x00},  // A
    kBars,                                             // B
    kBars,                                             // C
    {0x70, 0x48, 0x44, 0x44, 0x44, 0x48, 0x70, 0x00},  // D
    kBars,                                             // E
    {0x7E, 0x40, 0x40, 0x70, 0x40, 0x40, 0x40, 0x00},  // F
    kBars,                                             // G
    kBars,                                             // H
    kBars,                                             // I
    {0x7E, 0x08, 0x08, 0x08, 0x08, 0x48, 0x30, 0x00},  // J
    kBars,                                             // K
    kBars,                                             // L
    kBars,                                             // M
    kBars,                                             // N
    kBars,                                             // O
    kBars,                                             // P
    kBars,                                             // Q
    kBars,                                             // R
    {0x38, 0x40, 0x40, 0x30, 0x08, 0x08, 0x70, 0x00},  // S
    {0x7E, 0x5A, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00},  // T
    kBars,                                             // U
    kBars,                                             // V
    kBars,                                             // W
    kBars,                                             // X
    kBars,                                             // Y
    kBars,                                             // Z
}};

const std::array<Glyph, 11> DigitGlyphs{{
    kBars,                                             // 0
    {0x10, 0x30, 0x50, 0x10, 0x10, 0x10, 0x7C, 0x00},  // 1
    kBars,                                             // 2
    kBars,                                             // 3
    kBars,                                             // 4
    kBars,                                             // 5
    kBars,                                             // 6
    kBars,                                             // 7
    {0x38, 0x44, 0x44, 0x38, 0x44, 0x44, 0x38, 0x00},  // 8
    {0x38, 0x44, 0x44, 0x3C, 0x08, 0x10, 0x60, 0x00},  // 9
    {0x00, 0x42, 0x99, 0xA1, 0xA1, 0x99, 0x42, 0x00},  // at sign: a C in a circle
}};

void BiosWriteText(Byte row, Word column, Byte colour, Byte page, Text text) {
  Word cell = column;
  for (char ch : Counted(text)) {
    BiosLocate(row, platform::LowByte(cell));  // deliberate: the cell's column is the sum's low byte
    BiosWriteChar(static_cast<Byte>(ch), colour, page, 1);
    cell = Plus(cell, 1);
  }
}

void DrawText(Word x, Word y, Word colour, Text text) {
  Word pen = x;
  Glyph buffer{};  // filled only for a character with a glyph; drawn only then
  for (char ch : Counted(text)) {
    const auto code = static_cast<Byte>(ch);
    unsigned glyph = 0;
    if (code >= 0x61 && code <= 0x7A) {
      glyph = code - 0x60u;
      buffer = LowerGlyphs[glyph - 1];
    }
    if (code >= 0x41 && code <= 0x5A) {
      glyph = code - 0x40u;
      buffer = UpperGlyphs[glyph - 1];
    }
    if ((code >= 0x30 && code <= 0x39) || code == 0x40) {
      glyph = code == 0x40 ? 11u : code - 0x2Fu;
      buffer = DigitGlyphs[glyph - 1];
    }
    if (glyph != 0) {
      // Row by row from the top, left to right; the cell starts one pixel right of and
      // one below the pen. Clear bits leave their pixels as they were.
      for (Word r = 1; r <= 8; ++r) {
        auto bits = buffer[r - 1u];
        for (Word c = 1; c <= 8; ++c) {
          if ((bits & 0x80u) != 0) Plot(Plus(pen, c), Plus(y, r), colour);
          bits = platform::LowByte(unsigned{bits} << 1u);
        }
      }
    }
    // deliberate: 7 after a glyph (its column 8 overlaps the next cell's column 1), 3 otherwise
    pen = Plus(pen, glyph != 0 ? 7 : 3);
  }
}

}  // namespace lumarc
