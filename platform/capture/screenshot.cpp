#include "platform/capture/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capture/png_writer.h"

namespace platform {

namespace {

std::string NumberedName(const std::string& name, int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", number);
  return name + "-" + digits + suffix + ".png";
}

// The number of "NAME-NNNN.png" or "NAME-NNNN-4x3.png", or 0 for another file.
int NumberOf(std::string_view file, const std::string& name) {
  if (file.size() <= name.size() + 1 || file.compare(0, name.size(), name) != 0 || file[name.size()] != '-')
    return 0;
  file.remove_prefix(name.size() + 1);
  long number = 0;
  std::size_t digits = 0;
  while (digits < file.size() && file[digits] >= '0' && file[digits] <= '9' && number < 100'000'000) {
    number = number * 10 + (file[digits] - '0');
    ++digits;
  }
  file.remove_prefix(digits);
  if (digits < 4 || (file != ".png" && file != "-4x3.png")) return 0;
  return static_cast<int>(number);
}

// Puts the finished file `temp` at `path` only if nothing is there: link() fails rather
// than replace. Returns false when the name is taken.
bool PlaceWithoutOverwriting(const std::string& temp, const std::string& path) {
  if (link(temp.c_str(), path.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EPERM || errno == EOPNOTSUPP) {
    // A file system without hard links: claim the name, then move the file over the claim.
    int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (claim < 0 && errno == EEXIST) return false;
    if (claim >= 0) {
      close(claim);
      if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
      int error = errno;
      std::remove(path.c_str());
      errno = error;
    }
  }
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

// Removes a temporary file when the attempt ends, however it ends.
struct TempFile {
  std::string path;
  ~TempFile() { std::remove(path.c_str()); }
};

}  // namespace

std::string PathInDir(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

int NextScreenshotNumber(const std::string& dir, const std::string& name) {
  int highest = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    int number = NumberOf(it->path().filename().native(), name);
    if (number > highest) highest = number;
  }
  return highest + 1;
}

ScreenshotPaths SaveScreenshot(const std::string& dir, const std::string& name, const ScreenPicture& picture) {
  // Each view pixel shows the picture's pixel under it: whole pixels, never a blend.
  std::vector<Byte> view(static_cast<std::size_t>(kViewWidth) * kViewHeight);
  for (int y = 0; y < kViewHeight; ++y) {
    const Byte* source = picture.pixels.data() + static_cast<std::size_t>(y * picture.height / kViewHeight) *
                                                     static_cast<std::size_t>(picture.width);
    Byte* row = view.data() + static_cast<std::size_t>(y) * kViewWidth;
    for (int x = 0; x < kViewWidth; ++x) row[x] = source[x * picture.width / kViewWidth];
  }
  TempFile picture_temp{WriteIndexedPngBeside(PathInDir(dir, name + ".png"), picture.pixels.data(), picture.width,
                                              picture.height, picture.palette)};
  TempFile view_temp{
      WriteIndexedPngBeside(PathInDir(dir, name + "-4x3.png"), view.data(), kViewWidth, kViewHeight, picture.palette)};

  for (int number = NextScreenshotNumber(dir, name);; ++number) {
    ScreenshotPaths paths{PathInDir(dir, NumberedName(name, number, "")),
                          PathInDir(dir, NumberedName(name, number, "-4x3"))};
    if (!PlaceWithoutOverwriting(picture_temp.path, paths.picture)) continue;
    if (!PlaceWithoutOverwriting(view_temp.path, paths.view)) {
      // The pair's second name is taken: give the number up and try the next.
      std::remove(paths.picture.c_str());
      continue;
    }
    return paths;
  }
}

}  // namespace platform
