// Where the PC's console text goes. The machine keeps the output's error state.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Writes all of the text; false when the output failed. `error` then says why.
  virtual bool write(std::string_view text, std::string& error) = 0;
};

// Writes to a file descriptor (standard output for the programs), retrying short writes.
class FdConsoleSink final : public ConsoleSink {
 public:
  explicit FdConsoleSink(int fd) : fd_(fd) {}
  bool write(std::string_view text, std::string& error) override;

 private:
  int fd_;
};

// Keeps the text in memory; tests read it and can make the output fail.
class StringConsoleSink final : public ConsoleSink {
 public:
  bool write(std::string_view text, std::string& error) override;
  const std::string& text() const { return text_; }
  // From now on every write fails, as on a full disk.
  void fail_writes() { failing_ = true; }

 private:
  std::string text_;
  bool failing_ = false;
};

}  // namespace platform
