#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "lumarc/ext/buffer.h"

namespace lumarc {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The file under giflib, read through here so that its end and a read error can be told
// apart: giflib reports both as a failed read, and some failures with no code at all.
struct GifSource {
  std::FILE* file = nullptr;
  std::size_t bytes_read = 0;
  bool ended = false;   // a read met the end of the file
  int read_errno = 0;   // the first read error
};

int ReadGifBytes(GifFileType* gif, GifByteType* bytes, int count) {
  GifSource& source = *static_cast<GifSource*>(gif->UserData);
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  const std::size_t got = std::fread(bytes, 1, wanted, source.file);
  source.bytes_read += got;
  if (got < wanted) {
    if (std::ferror(source.file) && source.read_errno == 0) source.read_errno = errno;
    source.ended = source.ended || std::feof(source.file);
  }
  return static_cast<int>(got);
}

// Why giflib stopped, in our words: giflib's own strings do not say which file or that
// it is cut short, and for some failures it has none.
std::string Reason(const std::string& name, int gif_error, const GifSource& source) {
  if (source.read_errno != 0) return "cannot read " + name + ": " + std::strerror(source.read_errno);
  if (source.ended) return name + " is damaged: it ends early";
  switch (gif_error) {
    case D_GIF_ERR_NOT_GIF_FILE:
      return name + " is not a GIF file";
    case D_GIF_ERR_WRONG_RECORD:
      return name + " is damaged: it holds a block of unknown type";
    case D_GIF_ERR_EOF_TOO_SOON:
      return name + " is damaged: its image data ends before its last pixel";
    case D_GIF_ERR_READ_FAILED:  // giflib's code for a code size above 8 too
    case D_GIF_ERR_IMAGE_DEFECT:
    case D_GIF_ERR_DATA_TOO_BIG:
      return name + " is damaged: its image data is malformed";
    case D_GIF_ERR_NOT_ENOUGH_MEM:
    case 0:  // a screen descriptor that fails without a short read: a table not allocated
      return "not enough memory to read " + name;
    default: {
      const char* text = GifErrorString(gif_error);
      return "cannot read " + name + ": " + (text ? text : "giflib error " + std::to_string(gif_error));
    }
  }
}

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

enum class FirstImage { kDescribed, kNone, kFailed };

// Reads records up to the first image's descriptor, passing over extensions.
FirstImage ReadFirstImageDescriptor(GifFileType* gif) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return FirstImage::kFailed;
    if (type == TERMINATE_RECORD_TYPE) return FirstImage::kNone;
    if (type == IMAGE_DESC_RECORD_TYPE)
      return DGifGetImageDesc(gif) == GIF_OK ? FirstImage::kDescribed : FirstImage::kFailed;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return FirstImage::kFailed;
    while (block)
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return FirstImage::kFailed;
  }
}

}  // namespace

GifLoad LoadGif(const std::string& path, Buffer& buffer, Palette& palette) {
  const std::string name = "'" + path + "'";
  GifLoad result;
  auto refuse = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };

  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return refuse("cannot open " + name + ": " + std::strerror(errno));
  GifSource source;
  source.file = file.get();
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) {
    // Shorter than its signature, a file is no GIF rather than a damaged one.
    if (source.read_errno == 0 && source.bytes_read < 6) return refuse(name + " is not a GIF file");
    return refuse(Reason(name, error, source));
  }

  // The limits come from the descriptors, before any pixel is decoded.
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  if (gif->SWidth > Buffer::kWidth || gif->SHeight > Buffer::kHeight)
    return refuse(name + " is " + Size(gif->SWidth, gif->SHeight) + ", larger than the 320x200 screen");
  switch (ReadFirstImageDescriptor(gif.get())) {
    case FirstImage::kDescribed:
      break;
    case FirstImage::kNone:
      return refuse(name + " holds no image");
    case FirstImage::kFailed:
      return refuse(Reason(name, gif->Error, source));
  }
  const GifImageDesc& image = gif->Image;
  const std::string image_size = Size(image.Width, image.Height);
  result.width = image.Width;  // what is refused now is the image
  result.height = image.Height;
  if (image.Width > Buffer::kWidth || image.Height > Buffer::kHeight)
    return refuse(name + " holds an image of " + image_size + ", larger than the 320x200 screen");
  if (image.Width == 0 || image.Height == 0)
    return refuse(name + " is damaged: its first image is " + image_size + ", without a pixel");
  if (image.Left + image.Width > gif->SWidth || image.Top + image.Height > gif->SHeight)
    return refuse(name + " is damaged: its first image, " + image_size + " at (" + std::to_string(image.Left) + "," +
                  std::to_string(image.Top) + "), lies outside its " + Size(gif->SWidth, gif->SHeight) + " screen");
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
  if (!map) return refuse(name + " has no colour table to index");

  // Row by row into an image of its own, so that a failure leaves the buffer as it was;
  // an interlaced image comes in four passes, every 8th row from 0, every 8th from 4,
  // every 4th from 2, every 2nd from 1.
  const auto width = static_cast<std::size_t>(image.Width);
  std::unique_ptr<Byte[]> pixels(new (std::nothrow) Byte[width * static_cast<std::size_t>(image.Height)]);
  if (!pixels) return refuse("not enough memory to read " + name);
  static constexpr int kPassFirstRow[] = {0, 4, 2, 1};
  static constexpr int kPassRowStep[] = {8, 8, 4, 2};
  const int passes = image.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = image.Interlace ? kPassRowStep[pass] : 1;
    for (int row = image.Interlace ? kPassFirstRow[pass] : 0; row < image.Height; row += step) {
      if (DGifGetLine(gif.get(), pixels.get() + static_cast<std::size_t>(row) * width, image.Width) == GIF_ERROR)
        return refuse(Reason(name, gif->Error, source));
    }
  }

  ClearBuffer(buffer, static_cast<Byte>(gif->SBackGroundColor));
  for (int row = 0; row < image.Height; ++row)
    std::copy_n(pixels.get() + static_cast<std::size_t>(row) * width, width, &buffer.at(image.Left, image.Top + row));
  palette.fill(Rgb6{});
  const int colours = std::min(map->ColorCount, 256);
  for (int i = 0; i < colours; ++i) {
    const GifColorType& c = map->Colors[i];
    palette[static_cast<std::size_t>(i)] =
        Rgb6{static_cast<Byte>(c.Red >> 2), static_cast<Byte>(c.Green >> 2), static_cast<Byte>(c.Blue >> 2)};
  }
  result.ok = true;
  return result;
}

}  // namespace lumarc
