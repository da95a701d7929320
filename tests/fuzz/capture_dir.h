// A directory of the fuzz process's own for the files that the capture targets write,
// removed when the process ends, and a look at what it holds. It lies in memory where the
// system has a memory-backed directory: the targets write and read files at every input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"

class FuzzDir {
 public:
  FuzzDir() {
    std::error_code no_shm;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", no_shm) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "lumarc-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    dir_ = pattern;
  }
  ~FuzzDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FuzzDir(const FuzzDir&) = delete;
  FuzzDir& operator=(const FuzzDir&) = delete;

  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(entry.path());
  }

 private:
  std::filesystem::path dir_;
};
