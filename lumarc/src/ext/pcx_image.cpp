// 256-colour PCX files: a header of 128 bytes, the rows run-length encoded (a byte of the
// form 11nnnnnn repeats the next byte n times, any other byte stands for itself), and the
// palette, 0Ch and 768 bytes of red, green and blue, at the end of the file. Everything
// the header says is checked before the picture's memory is asked for; the rows are then
// decoded from a small buffer, and a run of no pixels is refused, so that the work is
// bounded by the picture's size. The palette must follow the rows: a file cut short
// anywhere is refused.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image_file.h"
#include "lumarc/ext/image.h"

namespace lumarc {

namespace {

using detail::Quoted;
using detail::Refused;

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kPaletteBytes = 769;  // the marker 0Ch and 256 entries of three bytes
constexpr Byte kManufacturer = 0x0A;
constexpr Byte kRunLengthEncoding = 1;
constexpr Byte kPaletteMarker = 0x0C;
constexpr Byte kRunFlags = 0xC0;

unsigned Le16(const std::array<Byte, kHeaderBytes>& header, std::size_t at) {
  return header[at] | unsigned{header[at + 1]} << 8;
}

// The encoded rows, byte by byte, through a buffer of the file's bytes after the header.
class EncodedBytes {
 public:
  EncodedBytes(std::FILE* file, std::uint64_t available) : file_(file), left_(available) {}
  // False once the file's bytes are used up.
  bool next(Byte& byte) {
    if (at_ == filled_) {
      if (left_ == 0) return false;
      const std::size_t want = left_ < buffer_.size() ? static_cast<std::size_t>(left_) : buffer_.size();
      filled_ = std::fread(buffer_.data(), 1, want, file_);
      at_ = 0;
      if (filled_ == 0) return false;
      left_ -= filled_;
    }
    byte = buffer_[at_++];
    ++used_;
    return true;
  }
  // The bytes taken so far.
  std::uint64_t used() const { return used_; }

 private:
  std::FILE* file_;
  std::uint64_t left_;
  std::array<Byte, 16384> buffer_{};
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  std::uint64_t used_ = 0;
};

}  // namespace

ImageResult LoadPcx(const std::string& path, Surface& surface, Palette& palette) {
  std::uint64_t size = 0;
  std::string error;
  detail::File file = detail::OpenPicture(path, size, error);
  if (!file) return Refused(error);
  const std::string name = Quoted(path);

  std::array<Byte, kHeaderBytes> header{};
  const std::size_t got = std::fread(header.data(), 1, header.size(), file.get());
  if (got == 0 || header[0] != kManufacturer || header[1] > 5 || header[2] > kRunLengthEncoding)
    return Refused(name + " is not a PCX file");
  if (got < header.size()) return Refused(name + " is truncated: its header is cut short");
  if (header[2] != kRunLengthEncoding) return Refused(name + " is not run-length encoded: only encoded PCX files are read");
  const unsigned bits = header[3], planes = header[65];
  if (bits != 8 || planes != 1)
    return Refused(name + " has " + std::to_string(planes) + " plane" + (planes == 1 ? "" : "s") + " of " +
                   std::to_string(bits) + " bit" + (bits == 1 ? "" : "s") +
                   ": only 256-colour PCX files (one plane of 8 bits) are read");
  const unsigned x_min = Le16(header, 4), y_min = Le16(header, 6), x_max = Le16(header, 8), y_max = Le16(header, 10);
  if (x_max < x_min || y_max < y_min) return Refused(name + " is damaged: its picture ends before it begins");
  const int width = static_cast<int>(x_max - x_min + 1), height = static_cast<int>(y_max - y_min + 1);
  if (std::string refusal = detail::SizeRefusal(path, surface, width, height); !refusal.empty())
    return Refused(refusal, width, height);
  const unsigned row_bytes = Le16(header, 66);
  if (row_bytes < static_cast<unsigned>(width))
    return Refused(name + " is damaged: its rows of " + std::to_string(row_bytes) + " bytes are shorter than its width of " +
                       std::to_string(width),
                   width, height);
  // The rows, each row_bytes long of which the first `width` are the picture's; a run may
  // go on into the next row, as many encoders let it.
  Surface picture(width, height);
  std::vector<Byte> row(row_bytes);
  EncodedBytes encoded(file.get(), size - kHeaderBytes);
  const std::string truncated = name + " is truncated: its rows end early";
  unsigned run = 0;
  Byte value = 0;
  for (int y = 0; y < height; ++y) {
    for (unsigned x = 0; x < row_bytes; ++x) {
      if (run == 0) {
        Byte code = 0;
        if (!encoded.next(code)) return Refused(truncated, width, height);
        if ((code & kRunFlags) == kRunFlags) {
          run = code & 0x3Fu;
          if (run == 0) return Refused(name + " is damaged: a run of no pixels", width, height);
          if (!encoded.next(value)) return Refused(truncated, width, height);
        } else {
          run = 1;
          value = code;
        }
      }
      row[x] = value;
      --run;
    }
    std::copy_n(row.begin(), width, picture.data() + static_cast<std::ptrdiff_t>(y) * width);
  }

  // The palette: the last 769 bytes, after the rows.
  if (size - kHeaderBytes - encoded.used() < kPaletteBytes)
    return Refused(name + " is truncated: no palette follows its rows", width, height);
  std::array<Byte, kPaletteBytes> table{};
  if (std::fseek(file.get(), static_cast<long>(size - kPaletteBytes), SEEK_SET) != 0 ||
      std::fread(table.data(), 1, table.size(), file.get()) != table.size() || table[0] != kPaletteMarker)
    return Refused(name + " has no 256-colour palette at its end (the byte 0Ch and 768 bytes of colours)", width, height);
  Palette colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = Rgb6{static_cast<Byte>(table[1 + 3 * i] >> 2), static_cast<Byte>(table[2 + 3 * i] >> 2),
                      static_cast<Byte>(table[3 + 3 * i] >> 2)};
  return detail::Accept(surface, palette, std::move(picture), colours);
}

}  // namespace lumarc
