// A fixture for the drawing tests: a fresh machine in mode 13h with the module started,
// interrupts recorded, and a clock that counts direct video writes (one ns each, a byte of
// a block move kBlockNs, every other cost zero) so that a test can tell how many bytes a
// direct run wrote, and how.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

#include "lumarc/lumarc.h"
#include "test_machine.h"

namespace lumarc_test {

using platform::Byte;
using platform::Word;

// What the counting clock charges for a byte of a block move: apart from any count of
// single writes that a test makes.
constexpr std::uint64_t kBlockNs = 1'000'000;

inline platform::MachineConfig CountingConfig(std::uint64_t time_of_day_ns = 0) {
  platform::MachineConfig config;
  config.pace.video_write_ns = 1;
  config.pace.video_block_write_ns = kBlockNs;
  config.time_of_day_ns = time_of_day_ns;
  return config;
}

// One write-pixel call as the BIOS received it.
struct Plotted {
  Word x = 0;
  Word y = 0;
  Byte colour = 0;
  friend bool operator==(const Plotted&, const Plotted&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Plotted& p) {
    return out << "(" << p.x << ", " << p.y << ") in " << int{p.colour};
  }
};

// The whole 64 KiB video window.
using Image = std::array<Byte, 65536>;
using Offsets = std::vector<Word>;

constexpr Word At(unsigned x, unsigned y) { return static_cast<Word>(y * 320u + x); }

// Offsets first to last inclusive.
inline Offsets Run(unsigned first, unsigned last) {
  Offsets out;
  for (unsigned o = first; o <= last; ++o) out.push_back(static_cast<Word>(o));
  return out;
}
// Pixels (x, y_from) to (x, y_to) of one column.
inline Offsets Column(unsigned x, unsigned y_from, unsigned y_to) {
  Offsets out;
  for (unsigned y = y_from; y <= y_to; ++y) out.push_back(At(x, y));
  return out;
}
// Pixels (x_from, y) to (x_to, y) of one row.
inline Offsets Row(unsigned y, unsigned x_from, unsigned x_to) {
  Offsets out;
  for (unsigned x = x_from; x <= x_to; ++x) out.push_back(At(x, y));
  return out;
}
// Every offset of the window congruent to r modulo 64.
inline Offsets Congruent64(unsigned r) {
  Offsets out;
  for (unsigned o = r; o < 65536; o += 64) out.push_back(static_cast<Word>(o));
  return out;
}
// The rectangle of pixels x1..x2 by y1..y2.
inline Offsets Rect(unsigned x1, unsigned y1, unsigned x2, unsigned y2) {
  Offsets out;
  for (unsigned y = y1; y <= y2; ++y)
    for (unsigned x = x1; x <= x2; ++x) out.push_back(At(x, y));
  return out;
}
inline Offsets Join(std::initializer_list<Offsets> parts) {
  Offsets out;
  for (const Offsets& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline void Paint(Image& image, const Offsets& offsets, Byte colour) {
  for (Word o : offsets) image[o] = colour;
}

class LumarcTest : public ::testing::Test {
 protected:
  explicit LumarcTest(std::uint64_t time_of_day_ns = 0) : machine_(CountingConfig(time_of_day_ns)) {
    lumarc::Start();
    lumarc::SetMode13();
    machine_->record_interrupts(true);
    machine_->clear_interrupt_log();
    start_ns_ = machine_->now_ns();
  }

  platform::Machine& machine() { return machine_.machine(); }
  const Byte* video() const { return machine_.video(); }
  Byte pixel(int x, int y) const { return machine_.pixel(x, y); }

  // Fills the whole window with one value, as a background that drawing must change or keep.
  void FillWindow(Byte value) {
    std::fill_n(machine_->video_window(), 65536, value);
  }
  Image Window() const {
    Image image{};
    std::copy_n(video(), image.size(), image.begin());
    return image;
  }

  // Bytes written directly since the fixture started (or since the last Restart).
  std::uint64_t DirectWrites() { return machine_.machine().now_ns() - start_ns_; }
  void Restart() {
    machine_->clear_interrupt_log();
    start_ns_ = machine_->now_ns();
  }

  std::size_t InterruptCount() { return machine_.machine().interrupt_log().size(); }

  // The write-pixel calls in order; any other interrupt call fails the test.
  std::vector<Plotted> Plots() {
    std::vector<Plotted> out;
    for (const platform::InterruptCall& call : machine_.machine().interrupt_log()) {
      EXPECT_EQ(call.number, 0x10);
      EXPECT_EQ(call.in.ah(), 0x0C);
      EXPECT_EQ(call.in.bh(), 0) << "page";
      out.push_back(Plotted{call.in.cx, call.in.dx, call.in.al()});
    }
    return out;
  }

  // Compares the window with an expected image and names the first differences.
  ::testing::AssertionResult WindowIs(const Image& expected) const {
    std::ostringstream diffs;
    int count = 0;
    for (std::size_t o = 0; o < expected.size(); ++o) {
      if (video()[o] == expected[o]) continue;
      if (count < 8) {
        diffs << "\n  offset " << o << " (" << o % 320 << ", " << o / 320 << "): got "
              << int{video()[o]} << ", want " << int{expected[o]};
      }
      ++count;
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " bytes differ:" << diffs.str();
  }

  testing_support::TestMachine machine_;
  std::uint64_t start_ns_ = 0;
};

// A run of BIOS plots along a row or a column.
inline std::vector<Plotted> PlotsAlongRow(unsigned y, unsigned x_from, unsigned count, Byte colour) {
  std::vector<Plotted> out;
  for (unsigned i = 0; i < count; ++i)
    out.push_back(Plotted{static_cast<Word>(x_from + i), static_cast<Word>(y), colour});
  return out;
}
inline std::vector<Plotted> PlotsAlongColumn(unsigned x, unsigned y_from, unsigned count, Byte colour) {
  std::vector<Plotted> out;
  for (unsigned i = 0; i < count; ++i)
    out.push_back(Plotted{static_cast<Word>(x), static_cast<Word>(y_from + i), colour});
  return out;
}

}  // namespace lumarc_test
