// What the sound tests share: a WAV file read back and checked to be what the recorder
// writes (16-bit mono PCM at 48 kHz), and a tone's frequency measured by its zero crossings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

inline std::uint32_t Little(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The samples of a WAV file; nothing (and a test failure) when it is not a whole 16-bit
// mono 48 kHz PCM file whose sizes match its length.
inline std::optional<std::vector<std::int16_t>> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto tag = [&](std::size_t at) { return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4); };
  if (bytes.size() < 44) {
    ADD_FAILURE() << path << ": " << bytes.size() << " bytes, no WAV header";
    return std::nullopt;
  }
  bool whole = true;
  auto expect = [&](bool holds, const char* what) {
    if (holds) return;
    ADD_FAILURE() << path << ": " << what;
    whole = false;
  };
  expect(tag(0) == "RIFF" && tag(8) == "WAVE" && tag(12) == "fmt " && tag(36) == "data", "not a WAV file's chunks");
  expect(Little(bytes, 4, 4) == bytes.size() - 8, "the RIFF size is not the file's");
  expect(Little(bytes, 16, 4) == 16 && Little(bytes, 20, 2) == 1, "not PCM");
  expect(Little(bytes, 22, 2) == 1, "not mono");
  expect(Little(bytes, 24, 4) == 48000 && Little(bytes, 28, 4) == 96000, "not 48 kHz");
  expect(Little(bytes, 32, 2) == 2 && Little(bytes, 34, 2) == 16, "not 16-bit");
  expect(Little(bytes, 40, 4) == bytes.size() - 44, "the data size is not the file's");
  if (!whole) return std::nullopt;
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(Little(bytes, 44 + 2 * i, 2));
  return samples;
}

// The frequency of the tone in samples [from, to) at 48 kHz, from its rising zero crossings
// (each placed between its two samples by linear interpolation); 0 without two of them.
inline double ZeroCrossingHz(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (!(samples[i - 1] < 0 && samples[i] >= 0)) continue;
    const double at = static_cast<double>(i - 1) + -samples[i - 1] / static_cast<double>(samples[i] - samples[i - 1]);
    if (crossings++ == 0) first = at;
    last = at;
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * 48000.0 / (last - first);
}

// How many times the sound crosses zero upwards in samples [from, to).
inline int RisingCrossings(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to && i < samples.size(); ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings;
}

}  // namespace testing_support
