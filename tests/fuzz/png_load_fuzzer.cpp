// The PNG loader with arbitrary files: a refusal always says why and names the file, and
// leaves the surface and the palette as they were; a picture taken has the size the
// result gives, within what a surface holds, and saved and loaded again it is the same
// picture in the same colours. A Buffer keeps the screen's size whatever it is given.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  const std::string path = dir.path("input");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  lumarc::Surface surface = Sentinel();
  platform::Palette palette = platform::Palette{};
  palette[7] = platform::Rgb6{1, 2, 3};
  const platform::Palette before = palette;
  const lumarc::ImageResult load = lumarc::LoadPng(path, surface, palette);
  if (!load.ok) {
    FUZZ_CHECK(load.error.find("'" + path + "'") != std::string::npos);
    FUZZ_CHECK(surface == Sentinel() && palette == before);
  } else {
    FUZZ_CHECK(load.error.empty());
    FUZZ_CHECK(surface.width() == load.width && surface.height() == load.height);
    FUZZ_CHECK(load.width >= 1 && load.height >= 1);
    FUZZ_CHECK(load.width <= lumarc::Surface::kMaxSide && load.height <= lumarc::Surface::kMaxSide);
    const std::string copy = dir.path("copy.png");
    FUZZ_CHECK(lumarc::SavePng(copy, surface, palette).ok);
    lumarc::Surface again;
    platform::Palette colours{};
    FUZZ_CHECK(lumarc::LoadPng(copy, again, colours).ok);
    FUZZ_CHECK(again == surface && colours == palette);
  }

  static lumarc::Buffer buffer;
  const lumarc::ImageResult into_buffer = lumarc::LoadPng(path, buffer, palette);
  FUZZ_CHECK(buffer.width() == lumarc::Buffer::kWidth && buffer.height() == lumarc::Buffer::kHeight);
  if (into_buffer.ok) FUZZ_CHECK(into_buffer.width <= lumarc::Buffer::kWidth && into_buffer.height <= lumarc::Buffer::kHeight);
  dir.clear();
  return 0;
}
