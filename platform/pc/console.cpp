/*
 * Sends console text to a file descriptor or a string; both kinds of sink set `error` only when
 * they return false.
 */
#include "platform/pc/console.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform {

bool FdConsoleSink::write(std::string_view text, std::string& error) {
  while (!text.empty()) {
    ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0) {
      // A signal came before any byte was written, so the same text is tried again.
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StringConsoleSink::write(std::string_view text, std::string& error) {
  if (failing_) {
    error = "No space left on device";
    return false;
  }
  text_ += text;
  return true;
}

}  // namespace platform
