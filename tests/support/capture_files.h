// What the capture tests share: a fresh directory per test and readers of the files made.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// A frame of a recording as a viewer shows it: the whole screen, each pixel 0xRRGGBB, after
// the frame is drawn over the ones before (its transparent pixels leaving them), and how
// long it stays.
struct ShownFrame {
  std::vector<std::uint32_t> screen;
  int delay_cs = 0;
  friend bool operator==(const ShownFrame&, const ShownFrame&) = default;
};

// Every frame of the file as shown; a test failure for a pixel beyond its colour table.
inline std::vector<ShownFrame> ShownFrames(const std::string& path) {
  std::vector<ShownFrame> frames;
  GifFile gif = SlurpGif(path);
  if (!gif) return frames;
  std::vector<std::uint32_t> screen(static_cast<std::size_t>(gif->SWidth) * static_cast<std::size_t>(gif->SHeight), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    int beyond = 0;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        if (index == control.TransparentColor) continue;
        if (!map || index >= map->ColorCount) {
          ++beyond;
          continue;
        }
        const GifColorType& colour = map->Colors[index];
        screen[static_cast<std::size_t>((desc.Top + y) * gif->SWidth + desc.Left + x)] =
            std::uint32_t{colour.Red} << 16 | std::uint32_t{colour.Green} << 8 | colour.Blue;
      }
    }
    EXPECT_EQ(beyond, 0) << path << ": pixels of frame " << i << " beyond its colour table";
    frames.push_back({screen, control.DelayTime});
  }
  return frames;
}

// The indexed PNG read back; a test failure when it cannot be read.
inline PngImage ReadIndexedPng(const std::string& path) {
  PngImage image;
  if (!ReadPngFile(path, image)) ADD_FAILURE() << "cannot read " << path << " as a PNG";
  return image;
}

}  // namespace testing_support
