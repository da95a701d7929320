// What the capture tests share: a fresh directory per test and readers of the files made.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "png_file.h"

namespace testing_support {

// An empty directory of the test's own, removed afterwards.
class CaptureDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("lumarc-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

// The whole of a file as text; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the file hold exactly `text`.
inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// giflib's words for an error; it has none for some failures.
inline std::string GiflibReason(int error) {
  const char* text = GifErrorString(error);
  return text ? text : "giflib error " + std::to_string(error);
}

// The whole file read back by giflib; null (and a test failure) when it is not a valid GIF.
inline GifFile SlurpGif(const std::string& path) {
  int error = 0;
  GifFile gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif) {
    ADD_FAILURE() << path << ": " << GiflibReason(error);
    return nullptr;
  }
  if (DGifSlurp(gif.get()) != GIF_OK) {
    ADD_FAILURE() << path << ": " << GiflibReason(gif->Error);
    return nullptr;
  }
  return gif;
}

inline int DelayCs(const GifFileType* gif, int frame) {
  GraphicsControlBlock control{};
  EXPECT_EQ(DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), frame, &control), GIF_OK);
  return control.DelayTime;
}

// The indexed PNG read back; a test failure when it cannot be read.
inline PngImage ReadIndexedPng(const std::string& path) {
  PngImage image;
  if (!ReadPngFile(path, image)) ADD_FAILURE() << "cannot read " << path << " as a PNG";
  return image;
}

}  // namespace testing_support
