#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "lumarc/ext/buffer.h"

namespace lumarc {

namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

GifLoad Failure(std::string message) {
  GifLoad result;
  result.error = std::move(message);
  return result;
}

}  // namespace

GifLoad LoadGif(const std::string& path, Buffer& buffer, Palette& palette) {
  const std::string name = "'" + path + "'";
  int error = 0;
  errno = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif) {
    if (error == D_GIF_ERR_OPEN_FAILED) return Failure("cannot open " + name + ": " + std::strerror(errno));
    if (error == D_GIF_ERR_NOT_GIF_FILE || error == D_GIF_ERR_NO_SCRN_DSCR)
      return Failure(name + " is not a GIF file");
    return Failure("cannot read " + name + ": " + GifErrorString(error));
  }
  if (gif->SWidth > Buffer::kWidth || gif->SHeight > Buffer::kHeight)
    return Failure(name + " is " + std::to_string(gif->SWidth) + "x" + std::to_string(gif->SHeight) +
                   ", larger than the 320x200 screen");
  if (DGifSlurp(gif.get()) == GIF_ERROR || gif->ImageCount < 1)
    return Failure(name + " is damaged: " + GifErrorString(gif->Error));
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& at = image.ImageDesc;
  const ColorMapObject* map = at.ColorMap ? at.ColorMap : gif->SColorMap;
  if (!map) return Failure(name + " has no colour table to index");
  if (at.Left < 0 || at.Top < 0 || at.Left + at.Width > gif->SWidth || at.Top + at.Height > gif->SHeight)
    return Failure(name + " is damaged: its image lies outside its screen");

  ClearBuffer(buffer, static_cast<Byte>(gif->SBackGroundColor));
  for (int row = 0; row < at.Height; ++row)
    std::copy_n(image.RasterBits + static_cast<std::size_t>(row) * static_cast<std::size_t>(at.Width),
                at.Width, &buffer.at(at.Left, at.Top + row));
  palette.fill(Rgb6{});
  const int colours = std::min(map->ColorCount, 256);
  for (int i = 0; i < colours; ++i) {
    const GifColorType& c = map->Colors[i];
    palette[static_cast<std::size_t>(i)] =
        Rgb6{static_cast<Byte>(c.Red >> 2), static_cast<Byte>(c.Green >> 2), static_cast<Byte>(c.Blue >> 2)};
  }
  GifLoad result;
  result.ok = true;
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  return result;
}

}  // namespace lumarc
