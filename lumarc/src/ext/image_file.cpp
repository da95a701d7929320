/*
 * Carries a picture loader from path to finished surface. OpenPicture comes first; SizeRefusal is
 * asked once the header has given the dimensions, before pixel memory is allocated; Accept comes
 * last. Failures travel back as text, and the caller's surface and palette change only in Accept,
 * so a refused file leaves both as they were.
 */
#include "image_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lumarc/ext/draw.h"
#include "lumarc/ext/sprite.h"

namespace lumarc::detail {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

ImageResult Refused(std::string message, int width, int height) {
  ImageResult result;
  result.error = std::move(message);
  result.width = width;
  result.height = height;
  return result;
}

File OpenPicture(const std::string& path, std::uint64_t& size, std::string& error) {
  // Without blocking, so that a FIFO is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  // Asked of the open descriptor, not the path, so the answer holds for the very file that will be
  // read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = Quoted(path) + " is not a regular file";
    ::close(fd);
    return nullptr;
  }
  // O_NONBLOCK served the open alone; later reads go through an ordinary blocking stream.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  File file(fdopen(fd, "rb"));
  // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose does it.
  if (!file) {
    error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return file;
}

std::string SizeRefusal(const std::string& path, const Surface& into, std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (into.fixed_size() && (width > into.width() || height > into.height()))
    return Quoted(path) + " is " + size + ", larger than the " + std::to_string(into.width()) + "x" +
           std::to_string(into.height()) + " buffer";
  if (width > Surface::kMaxSide || height > Surface::kMaxSide)
    return Quoted(path) + " is " + size + ", larger than a surface holds (" + std::to_string(Surface::kMaxSide) +
           " pixels each way)";
  return {};
}

ImageResult Accept(Surface& into, Palette& palette, Surface&& picture, const Palette& colours) {
  ImageResult result;
  result.ok = true;
  result.width = picture.width();
  result.height = picture.height();
  if (into.fixed_size()) {
    // Blit covers just the picture's own area, so old pixels beyond it must go first.
    Clear(into, 0);
    Blit(into, 0, 0, picture);
  } else {
    into = std::move(picture);
  }
  palette = colours;
  return result;
}

}  // namespace lumarc::detail
