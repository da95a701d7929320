/*
 * Builds a file under a temporary name beside its target and renames it over the target once
 * complete. The WholeFile constructor checks the target and opens the part file; commit() closes
 * and renames it, while destruction without a commit deletes it. An fd_ of -1 means nothing is
 * left to discard.
 */
#include "platform/capture/part_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int CreatePartFile(const std::string& target, std::string& part_path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Both bounds are inclusive: 62 letters and the terminating NUL make sizeof 63, so the last
  // index is 61.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[letter(random)];
    name += ".part";
    // O_EXCL fails on any file at the name, a link included, so nothing is followed.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      part_path = std::move(name);
      return fd;
    }
    // Only a name already taken is worth another try.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace platform

namespace platform {

void CheckReplaceable(const std::string& path) {
  struct stat target{};
  // lstat looks at a link itself, so a link is refused; a path that doesn't exist passes.
  if (lstat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    throw std::runtime_error("cannot write " + path + ": " +
                             (S_ISDIR(target.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
  }
}

WholeFile::WholeFile(std::string path) : path_(std::move(path)) {
  CheckReplaceable(path_);
  fd_ = CreatePartFile(path_, part_path_);
  if (fd_ < 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

WholeFile::~WholeFile() { discard(); }

void WholeFile::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  std::remove(part_path_.c_str());
}

void WholeFile::commit() {
  if (fd_ < 0) throw std::logic_error("WholeFile: committed twice");
  // Cleared before anything can fail, so the destructor neither closes the descriptor again nor
  // removes the part file.
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    // Kept before remove, which may change errno.
    const std::string reason = std::strerror(errno);
    std::remove(part_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
  }
  if (std::rename(part_path_.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(part_path_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
  }
}

}  // namespace platform
