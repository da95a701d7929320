// Drawing on any target. Each operation clips first, in 64-bit arithmetic so that no sum
// of ints overflows, and then runs loops that only store: runs along a row as one memset
// each, lines as a Bresenham walk whose carry is a mask, not a branch.
#include "lumarc/ext/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "canvas.h"
#include "platform/runtime.h"

namespace lumarc {

namespace {

using detail::Canvas;
using detail::ClippedColumn;
using detail::ClippedSpan;
using detail::Path;

__extension__ using Wide = unsigned __int128;

// --- lines

// The clipped part of a line, ready to walk: its first pixel, the steps along the major
// axis and the minor one, and the error term of Bresenham's rule at the first pixel.
struct LineWalk {
  int x = 0, y = 0;            // the first pixel drawn
  int count = 0;               // pixels drawn
  int major_x = 0, major_y = 0;  // the step of every pixel
  int minor_x = 0, minor_y = 0;  // the step added when the error term carries
  std::int64_t error = 0;      // 2 i dm + dM, modulo 2 dM, at the first pixel
  std::int64_t increment = 0;  // 2 dm
  std::int64_t wrap = 1;       // 2 dM
};

// ceil(a / b) and floor(a / b) for a >= 0, b > 0.
Wide CeilDiv(Wide a, Wide b) { return (a + b - 1) / b; }

// Pixel i of the line (i = 0 to dM, dM the run along the major axis and dm across it) lies
// at major m0 + i and minor n0 + sn * f(i), f(i) = floor((2 i dm + dM) / (2 dM)): the
// nearest pixel, a tie going one further. The ends are ordered so that m0 <= m1, which
// makes the pixels the same for either order given. The walk covers the i whose pixel lies
// on the canvas; its count is 0 when none does.
LineWalk ClipLine(int x1, int y1, int x2, int y2, int width, int height) {
  const bool steep = std::abs(std::int64_t{y2} - y1) > std::abs(std::int64_t{x2} - x1);
  std::int64_t m0 = steep ? y1 : x1, n0 = steep ? x1 : y1;
  std::int64_t m1 = steep ? y2 : x2, n1 = steep ? x2 : y2;
  if (m1 < m0) {
    std::swap(m0, m1);
    std::swap(n0, n1);
  }
  const int major_size = steep ? height : width;
  const int minor_size = steep ? width : height;
  const std::int64_t dM = m1 - m0;
  const int sn = n1 < n0 ? -1 : 1;
  const std::int64_t dm = sn * (n1 - n0);

  // The steps whose major coordinate lies on the canvas.
  std::int64_t first = std::max<std::int64_t>(0, -m0);
  std::int64_t last = std::min<std::int64_t>(dM, major_size - 1 - m0);
  // The values of f whose minor coordinate does, and the steps that reach them.
  const std::int64_t f_low = std::max<std::int64_t>(0, sn > 0 ? -n0 : n0 - (minor_size - 1));
  const std::int64_t f_high = std::min<std::int64_t>(dm, sn > 0 ? minor_size - 1 - n0 : n0);
  if (f_low > f_high || first > last) return {};
  const Wide two_dm = Wide(2) * static_cast<std::uint64_t>(dm);
  const Wide u_dM = static_cast<std::uint64_t>(dM);
  if (dm > 0) {
    // The first i with f(i) >= f_low, and the last with f(i) <= f_high.
    if (f_low > 0)
      first = std::max(first, static_cast<std::int64_t>(CeilDiv((Wide(2) * static_cast<std::uint64_t>(f_low) - 1) * u_dM, two_dm)));
    if (f_high < dm)
      last = std::min(last, static_cast<std::int64_t>(((Wide(2) * static_cast<std::uint64_t>(f_high) + 1) * u_dM - 1) / two_dm));
  }
  if (first > last) return {};

  LineWalk walk;
  walk.count = static_cast<int>(last - first + 1);
  walk.wrap = dM == 0 ? 1 : 2 * dM;
  walk.increment = 2 * dm;
  const Wide at_first = Wide(2) * static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(dm) + u_dM;
  const auto f_first = static_cast<std::int64_t>(at_first / static_cast<std::uint64_t>(walk.wrap));
  walk.error = static_cast<std::int64_t>(at_first % static_cast<std::uint64_t>(walk.wrap));
  const auto major = static_cast<int>(m0 + first);
  const auto minor = static_cast<int>(n0 + sn * f_first);
  walk.x = steep ? minor : major;
  walk.y = steep ? major : minor;
  (steep ? walk.major_y : walk.major_x) = 1;
  (steep ? walk.minor_x : walk.minor_y) = sn;
  return walk;
}

// Calls put(x, y) for each pixel of the walk; the error term's carry is a mask.
template <typename Put>
void Walk(const LineWalk& walk, Put put) {
  int x = walk.x, y = walk.y;
  std::int64_t error = walk.error;
  for (int i = 0; i < walk.count; ++i) {
    put(x, y);
    error += walk.increment;
    const int carry = -static_cast<int>(error >= walk.wrap);  // all ones, or 0
    error -= walk.wrap & carry;
    x += walk.major_x + (walk.minor_x & carry);
    y += walk.major_y + (walk.minor_y & carry);
  }
}

// --- ellipses

// The integer square root: the largest s with s * s <= v.
std::uint64_t SquareRoot(std::uint64_t v) {
  constexpr std::uint64_t kLargest = 0xFFFFFFFFu;  // the root of any 64-bit number is below 2^32
  auto s = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v))), kLargest);
  while (s * s > v) --s;
  while (s < kLargest && (s + 1) * (s + 1) <= v) ++s;
  return s;
}

// The rows of the ellipse of radii rx and ry (0 to kMaxRadius): the pixels (x, j) about
// its centre with (2x / A)^2 + (2j / B)^2 <= 1, A = 2rx + 1 and B = 2ry + 1. Row j holds
// those with |x| <= HalfWidth(j): the largest x with 4 x^2 B^2 <= A^2 (B^2 - 4 j^2),
// isqrt(A^2 (B^2 - 4 j^2)) / 2B. A and B are below 2^16, so the product fits 64 bits.
class EllipseRows {
 public:
  EllipseRows(int rx, int ry) : ry_(ry), a_(2u * static_cast<std::uint64_t>(rx) + 1), b_(2u * static_cast<std::uint64_t>(ry) + 1) {}
  // -1 for a row beyond the ellipse.
  std::int64_t HalfWidth(std::int64_t j) const {
    if (j > ry_) return -1;
    const auto two_j = static_cast<std::uint64_t>(2 * j);
    return static_cast<std::int64_t>(SquareRoot(a_ * a_ * (b_ * b_ - two_j * two_j)) / (2 * b_));
  }

 private:
  std::int64_t ry_;
  std::uint64_t a_;
  std::uint64_t b_;
};

bool RadiiDrawn(int rx, int ry) { return rx >= 0 && ry >= 0 && rx <= kMaxRadius && ry <= kMaxRadius; }

// The canvas rows that the ellipse about row cy with radius ry covers.
detail::Run EllipseRowsOnCanvas(const Canvas& canvas, int cy, int ry) {
  return detail::Clip(std::int64_t{cy} - ry, 2 * std::int64_t{ry} + 1, canvas.height());
}

}  // namespace

void PutPixel(Target target, int x, int y, Byte colour) {
  const Canvas canvas(target);
  if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) return;
  if (canvas.path() == Path::kBios) return BiosPlot(static_cast<Word>(x), static_cast<Word>(y), colour);
  *canvas.at(x, y) = colour;
  canvas.ChargeSteps(1);
}

Byte GetPixel(Target target, int x, int y) {
  if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) return 0;
  if (!target.is_screen()) return target.surface_pixels()[static_cast<std::ptrdiff_t>(y) * target.width() + x];
  if (UseBios != 0) {
    platform::Registers regs;
    regs.ax = 0x0D00;
    regs.cx = static_cast<Word>(x);
    regs.dx = static_cast<Word>(y);
    platform::Intr(0x10, regs);
    return regs.al();
  }
  const Byte pixel = platform::VideoMemoryForReading()[y * detail::kScreenWidth + x];
  platform::ChargeVideoReads(1);
  return pixel;
}

void DrawHLine(Target target, int x, int y, int width, Byte colour) {
  ClippedSpan(Canvas(target), x, y, width, colour);
}

void DrawVLine(Target target, int x, int y, int height, Byte colour) {
  ClippedColumn(Canvas(target), x, y, height, colour);
}

void DrawLine(Target target, int x1, int y1, int x2, int y2, Byte colour) {
  const Canvas canvas(target);
  const LineWalk walk = ClipLine(x1, y1, x2, y2, canvas.width(), canvas.height());
  if (walk.count == 0) return;
  if (canvas.path() == Path::kBios) {
    Walk(walk, [colour](int x, int y) { BiosPlot(static_cast<Word>(x), static_cast<Word>(y), colour); });
    return;
  }
  Walk(walk, [&canvas, colour](int x, int y) { *canvas.at(x, y) = colour; });
  canvas.ChargeSteps(static_cast<std::uint64_t>(walk.count));
}

void DrawRect(Target target, int x, int y, int width, int height, Byte colour) {
  if (width <= 0 || height <= 0) return;
  const Canvas canvas(target);
  const std::int64_t right = std::int64_t{x} + width - 1, bottom = std::int64_t{y} + height - 1;
  ClippedSpan(canvas, x, y, width, colour);
  if (height > 1) ClippedSpan(canvas, x, bottom, width, colour);
  ClippedColumn(canvas, x, std::int64_t{y} + 1, std::int64_t{height} - 2, colour);
  if (width > 1) ClippedColumn(canvas, right, std::int64_t{y} + 1, std::int64_t{height} - 2, colour);
}

void FillRect(Target target, int x, int y, int width, int height, Byte colour) {
  const Canvas canvas(target);
  const detail::Run rows = detail::Clip(y, height, canvas.height());
  const detail::Run columns = detail::Clip(x, width, canvas.width());
  if (columns.count == 0) return;
  for (int row = rows.first; row < rows.first + rows.count; ++row) canvas.Span(columns.first, row, columns.count, colour);
}

void Clear(Target target, Byte colour) { FillRect(target, 0, 0, target.width(), target.height(), colour); }

void DrawEllipse(Target target, int cx, int cy, int rx, int ry, Byte colour) {
  if (!RadiiDrawn(rx, ry)) return;
  const Canvas canvas(target);
  const EllipseRows ellipse(rx, ry);
  const detail::Run rows = EllipseRowsOnCanvas(canvas, cy, ry);
  for (int row = rows.first; row < rows.first + rows.count; ++row) {
    // The row's pixels that the next row out does not cover, and at least its last one
    // each side: so the line is closed, and one pixel wide where it runs steep.
    const std::int64_t j = std::abs(std::int64_t{row} - cy);
    const std::int64_t outer = ellipse.HalfWidth(j);
    const std::int64_t inner = std::min(outer, ellipse.HalfWidth(j + 1) + 1);
    if (inner == 0) {
      ClippedSpan(canvas, cx - outer, row, 2 * outer + 1, colour);
    } else {
      ClippedSpan(canvas, cx - outer, row, outer - inner + 1, colour);
      ClippedSpan(canvas, cx + inner, row, outer - inner + 1, colour);
    }
  }
}

void FillEllipse(Target target, int cx, int cy, int rx, int ry, Byte colour) {
  if (!RadiiDrawn(rx, ry)) return;
  const Canvas canvas(target);
  const EllipseRows ellipse(rx, ry);
  const detail::Run rows = EllipseRowsOnCanvas(canvas, cy, ry);
  for (int row = rows.first; row < rows.first + rows.count; ++row) {
    const std::int64_t half = ellipse.HalfWidth(std::abs(std::int64_t{row} - cy));
    ClippedSpan(canvas, cx - half, row, 2 * half + 1, colour);
  }
}

void DrawCircle(Target target, int cx, int cy, int radius, Byte colour) {
  DrawEllipse(target, cx, cy, radius, radius, colour);
}

void FillCircle(Target target, int cx, int cy, int radius, Byte colour) {
  FillEllipse(target, cx, cy, radius, radius, colour);
}

}  // namespace lumarc
