// same_png A B: exit 0 when the two indexed PNG files hold the same picture (size,
// palette, pixels), 1 with the first difference on standard error when not.
#include <cstdio>

#include "png_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: same_png A B\n", stderr);
    return 2;
  }
  testing_support::PngImage a, b;
  if (!testing_support::ReadPngFile(argv[1], a) || !testing_support::ReadPngFile(argv[2], b)) {
    std::fprintf(stderr, "cannot read %s or %s as a PNG\n", argv[1], argv[2]);
    return 1;
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "%dx%d against %dx%d\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  for (std::size_t i = 0; i < a.palette.size() && i < b.palette.size(); ++i) {
    const png_color& x = a.palette[i];
    const png_color& y = b.palette[i];
    if (x.red != y.red || x.green != y.green || x.blue != y.blue) {
      std::fprintf(stderr, "palette entry %zu differs\n", i);
      return 1;
    }
  }
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] != b.pixels[i]) {
      std::fprintf(stderr, "pixel (%zu, %zu): %d against %d\n", i % static_cast<std::size_t>(a.width),
                   i / static_cast<std::size_t>(a.width), a.pixels[i], b.pixels[i]);
      return 1;
    }
  }
  return a.palette.size() == b.palette.size() ? 0 : 1;
}
