// The PCX loader with arbitrary files: a refusal always says why and names the file, and
// leaves the surface and the palette as they were; a picture taken has the size that the
// header's window gives, within what a surface holds, and the colours of the file's last
// 768 bytes, each level made 6-bit. A Buffer keeps the screen's size whatever it is given.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "capture_dir.h"
#include "fuzz_check.h"
#include "lumarc/ext/buffer.h"
#include "lumarc/ext/image.h"

using platform::Byte;

namespace {

lumarc::Surface Sentinel() { return lumarc::Surface(3, 2, 0x5A); }

int Le16(const std::uint8_t* at) { return at[0] | at[1] << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  const std::string path = dir.path("input");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  lumarc::Surface surface = Sentinel();
  platform::Palette palette{};
  palette[7] = platform::Rgb6{1, 2, 3};
  const platform::Palette before = palette;
  const lumarc::ImageResult load = lumarc::LoadPcx(path, surface, palette);
  if (!load.ok) {
    FUZZ_CHECK(load.error.find("'" + path + "'") != std::string::npos);
    FUZZ_CHECK(surface == Sentinel() && palette == before);
  } else {
    FUZZ_CHECK(size >= 128 + 769);
    FUZZ_CHECK(load.width == Le16(data + 8) - Le16(data + 4) + 1 && load.height == Le16(data + 10) - Le16(data + 6) + 1);
    FUZZ_CHECK(surface.width() == load.width && surface.height() == load.height);
    FUZZ_CHECK(load.width <= lumarc::Surface::kMaxSide && load.height <= lumarc::Surface::kMaxSide);
    FUZZ_CHECK(data[size - 769] == 0x0C);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const std::uint8_t* level = data + size - 768 + 3 * i;
      FUZZ_CHECK(palette[i] == (platform::Rgb6{static_cast<Byte>(level[0] >> 2), static_cast<Byte>(level[1] >> 2),
                                               static_cast<Byte>(level[2] >> 2)}));
    }
  }

  static lumarc::Buffer buffer;
  const lumarc::ImageResult into_buffer = lumarc::LoadPcx(path, buffer, palette);
  FUZZ_CHECK(buffer.width() == lumarc::Buffer::kWidth && buffer.height() == lumarc::Buffer::kHeight);
  if (into_buffer.ok) FUZZ_CHECK(into_buffer.width <= lumarc::Buffer::kWidth && into_buffer.height <= lumarc::Buffer::kHeight);
  dir.clear();
  return 0;
}
