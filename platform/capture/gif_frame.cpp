#include "platform/capture/gif_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/capture/dac.h"

namespace platform {

namespace {

// The fewest bits (at least 1) that count `entries` colours.
int BitsFor(int entries) {
  int bits = 1;
  while ((1 << bits) < entries) ++bits;
  return bits;
}

void PutWord(std::vector<Byte>& out, int value) {
  out.push_back(static_cast<Byte>(value & 0xFF));
  out.push_back(static_cast<Byte>(value >> 8 & 0xFF));
}

// The first and one past the last nonzero byte of `row`, or {length, length}; eight
// bytes at a time.
std::pair<std::size_t, std::size_t> Marked(const Byte* row, std::size_t length) {
  std::size_t first = 0;
  for (std::uint64_t word = 0; first + 8 <= length; first += 8) {
    std::memcpy(&word, row + first, sizeof word);
    if (word != 0) break;
  }
  while (first < length && row[first] == 0) ++first;
  if (first == length) return {length, length};
  std::size_t last = length;
  for (std::uint64_t word = 0; last >= first + 8; last -= 8) {
    std::memcpy(&word, row + last - 8, sizeof word);
    if (word != 0) break;
  }
  while (row[last - 1] == 0) --last;
  return {first, last};
}

// How a frame's pixels are written: their indices, the table they index, the codes' size.
struct Candidate {
  const Byte* pixels = nullptr;  // rows `stride` apart
  std::size_t stride = 0;
  bool local = false;            // a table of its own
  std::array<std::uint32_t, 256> table{};
  int table_bits = 1;
  int code_size = 2;
  int transparent = -1;
  int file_table_top = -1;
  std::array<Byte, 256> remap{};  // each index's entry in the table
  std::array<Byte, 256> keeps{};  // 0xFF for an index whose colour the table holds there
};

// The file's table for pixels that show the colours `used` marks, plus a transparent
// index when `transparent`, if it holds each of them at its own index; false if not.
bool FileTable(const std::array<bool, 256>& used, const GifFrameJob& job, bool transparent, Candidate& candidate) {
  int top = -1;
  std::array<bool, 256> taken{};
  for (std::size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    if (job.colours[i] != job.file_colours[i]) return false;
    top = std::max(top, int{job.file_order[i]});
    taken[job.file_order[i]] = true;
  }
  const auto free_place = std::find(taken.begin(), taken.end(), false);
  if (transparent && free_place == taken.end()) return false;
  candidate.local = false;
  candidate.transparent = transparent ? static_cast<int>(free_place - taken.begin()) : -1;
  candidate.file_table_top = std::max(top, candidate.transparent);
  candidate.code_size = std::max(2, BitsFor(candidate.file_table_top + 1));
  for (std::size_t i = 0; i < 256; ++i) {
    candidate.remap[i] = job.file_order[i];
    candidate.keeps[i] = job.colours[i] == job.file_colours[i] ? 0xFF : 0;
  }
  return true;
}

// A table of the frame's own for the colours `used` marks, each once, in the order of the
// indices first showing it, plus a transparent entry when `transparent`. Any index of
// `shown` whose colour the table holds can be written with it.
void OwnTable(const std::array<bool, 256>& used, const std::array<bool, 256>& shown, const GifFrameJob& job,
              bool transparent, Candidate& candidate) {
  candidate.local = true;
  candidate.table.fill(0);
  candidate.keeps.fill(0);
  candidate.remap.fill(0);
  // The entries by colour: an open table of twice the most colours, keyed by colour + 1.
  std::array<std::uint32_t, 512> keys{};
  std::array<Byte, 512> entries{};
  auto slot_of = [&keys](std::uint32_t colour) {
    std::size_t slot = (colour * 0x9E3779B1u) >> 23;
    while (keys[slot] != 0 && keys[slot] != colour + 1) slot = (slot + 1) & 511;
    return slot;
  };
  int count = 0;
  for (std::size_t index = 0; index < 256; ++index) {
    if (!used[index]) continue;
    const std::size_t slot = slot_of(job.colours[index]);
    if (keys[slot] == 0) {
      keys[slot] = job.colours[index] + 1;
      entries[slot] = static_cast<Byte>(count);
      candidate.table[static_cast<std::size_t>(count++)] = job.colours[index];
    }
  }
  for (std::size_t index = 0; index < 256; ++index) {
    if (!shown[index]) continue;
    const std::size_t slot = slot_of(job.colours[index]);
    if (keys[slot] == 0) continue;
    candidate.remap[index] = entries[slot];
    candidate.keeps[index] = 0xFF;
  }
  candidate.transparent = transparent ? count : -1;
  candidate.table_bits = BitsFor(count + (transparent ? 1 : 0));
  candidate.code_size = std::max(2, candidate.table_bits);
  candidate.file_table_top = -1;
}

void WriteFrame(const GifFrameJob& job, const PixelRect& rect, const Candidate& candidate, const std::vector<Byte>& data,
                GifFrameBytes& out) {
  std::vector<Byte>& bytes = out.bytes;
  bytes.clear();
  // The graphic control: drawn over the frame before, its delay, its transparent index.
  const int transparent = candidate.transparent;
  bytes.insert(bytes.end(), {0x21, 0xF9, 0x04, static_cast<Byte>(1 << 2 | (transparent >= 0 ? 1 : 0))});
  PutWord(bytes, static_cast<int>(job.delay_cs));
  bytes.push_back(static_cast<Byte>(transparent >= 0 ? transparent : 0));
  bytes.push_back(0);
  bytes.push_back(0x2C);
  PutWord(bytes, rect.x);
  PutWord(bytes, rect.y);
  PutWord(bytes, rect.width);
  PutWord(bytes, rect.height);
  bytes.push_back(candidate.local ? static_cast<Byte>(0x80 | (candidate.table_bits - 1)) : Byte{0});
  if (candidate.local) {
    for (int entry = 0; entry < 1 << candidate.table_bits; ++entry) {
      const std::uint32_t colour = candidate.table[static_cast<std::size_t>(entry)];
      bytes.insert(bytes.end(), {static_cast<Byte>(colour >> 16), static_cast<Byte>(colour >> 8), static_cast<Byte>(colour)});
    }
  }
  bytes.push_back(static_cast<Byte>(candidate.code_size));
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(0);
  out.file_table_top = candidate.file_table_top;
  out.delay_cs = job.delay_cs;
}

// The frame as the recorder first wrote it.
void EncodePlain(const GifFrameJob& job, GifFrameWorkspace& workspace, GifFrameBytes& out) {
  Candidate candidate;
  candidate.local = job.plain_local_table;
  candidate.table = job.colours;
  candidate.table_bits = 8;
  candidate.code_size = 8;
  candidate.file_table_top = job.plain_local_table ? -1 : 255;
  workspace.data.clear();
  workspace.lzw.encode(job.pixels.data(), job.rect.width, job.rect.height, static_cast<std::size_t>(job.rect.width),
                       workspace.data, 8);
  WriteFrame(job, job.rect, candidate, workspace.data, out);
}

// The pixels `candidate` writes for the part `part` of the frame, into `out`: each
// pixel's entry in its table, but with a transparent index for the unchanged pixels.
void Fill(const GifFrameJob& job, const PixelRect& part, const std::vector<Byte>& mask, Candidate& candidate,
          bool runs, std::vector<Byte>& out) {
  const auto width = static_cast<std::size_t>(job.rect.width);
  const auto part_width = static_cast<std::size_t>(part.width);
  const std::size_t start = static_cast<std::size_t>(part.y) * width + static_cast<std::size_t>(part.x);
  out.resize(part_width * static_cast<std::size_t>(part.height));
  const Byte* remap = candidate.remap.data();
  if (candidate.transparent < 0) {
    for (int y = 0; y < part.height; ++y) {
      const Byte* pixels = job.pixels.data() + start + static_cast<std::size_t>(y) * width;
      Byte* row = out.data() + static_cast<std::size_t>(y) * part_width;
      for (std::size_t x = 0; x < part_width; ++x) row[x] = remap[pixels[x]];
    }
  } else {
    // With `runs`, an unchanged pixel is written as its own entry when that goes on the
    // run of the pixel before (and the table holds its colour there), else transparent.
    std::array<Byte, 256> no_keeps{};
    const Byte* keeps = runs ? candidate.keeps.data() : no_keeps.data();
    const auto clear = static_cast<Byte>(candidate.transparent);
    Byte previous = clear;
    for (int y = 0; y < part.height; ++y) {
      const Byte* pixels = job.pixels.data() + start + static_cast<std::size_t>(y) * width;
      const Byte* changed = mask.data() + start + static_cast<std::size_t>(y) * width;
      Byte* row = out.data() + static_cast<std::size_t>(y) * part_width;
      for (std::size_t x = 0; x < part_width; ++x) {
        const Byte entry = remap[pixels[x]];
        const auto on_run = static_cast<Byte>(keeps[pixels[x]] & -static_cast<int>(entry == previous));
        const auto written = static_cast<Byte>(-static_cast<int>(changed[x]) | on_run);  // 0xFF: the entry
        previous = static_cast<Byte>((entry & written) | (clear & ~written));
        row[x] = previous;
      }
    }
  }
  candidate.pixels = out.data();
  candidate.stride = part_width;
}

std::size_t Compress(const Candidate& candidate, const PixelRect& part, GifFrameWorkspace& workspace,
                     std::vector<Byte>& data) {
  data.clear();
  workspace.lzw.encode(candidate.pixels, part.width, part.height, candidate.stride, data, candidate.code_size);
  return data.size() + (candidate.local ? 3u << candidate.table_bits : 0u);
}

}  // namespace

GifColours GifColoursOf(const Palette& palette) {
  GifColours colours{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    colours[i] = std::uint32_t{Dac6To8(palette[i].r)} << 16 | std::uint32_t{Dac6To8(palette[i].g)} << 8 |
                 Dac6To8(palette[i].b);
  return colours;
}

void EncodeGifFrame(const GifFrameJob& job, GifFrameWorkspace& workspace, GifFrameBytes& out) {
  if (job.style == GifFrameStyle::Plain) return EncodePlain(job, workspace, out);
  const int width = job.rect.width;
  const std::size_t count = job.pixels.size();

  // Where the colour shown changes; the first frame changes everywhere.
  std::vector<Byte>& mask = workspace.mask;
  mask.resize(count);
  if (job.before.empty()) {
    std::fill(mask.begin(), mask.end(), Byte{1});
  } else {
    const Byte* pixels = job.pixels.data();
    const Byte* before = job.before.data();
    if (job.colours == job.colours_before) {
      for (std::size_t i = 0; i < count; ++i) mask[i] = static_cast<Byte>(pixels[i] != before[i]);
    } else {
      for (std::size_t i = 0; i < count; ++i)
        mask[i] = static_cast<Byte>(job.colours[pixels[i]] != job.colours_before[before[i]]);
    }
  }
  // The part that changes, in the frame's coordinates.
  int top = job.rect.height;
  int bottom = 0;
  int left = width;
  int right = 0;
  for (int y = 0; y < job.rect.height; ++y) {
    const auto [first, last] = Marked(mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                                      static_cast<std::size_t>(width));
    if (first == static_cast<std::size_t>(width)) continue;
    top = std::min(top, y);
    bottom = y + 1;
    left = std::min(left, static_cast<int>(first));
    right = std::max(right, static_cast<int>(last));
  }
  PixelRect part{left, top, right - left, bottom - top};
  if (bottom == 0) {
    // Nothing changes colour, yet the frame carries a delay: one pixel as it is.
    part = PixelRect{0, 0, 1, 1};
    mask[0] = 1;
  }

  // The colours the part shows: all of them, and those that change.
  // Four tables each, one for every fourth pixel, so that a run of one colour does not
  // wait on its own stores.
  std::array<std::array<Byte, 256>, 4> all{};
  std::array<std::array<Byte, 256>, 4> changed{};
  std::size_t changed_count = 0;
  for (int y = part.y; y < part.y + part.height; ++y) {
    const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(part.x);
    const Byte* pixels = job.pixels.data() + from;
    const Byte* marks = mask.data() + from;
    const auto length = static_cast<std::size_t>(part.width);
    for (std::size_t x = 0; x < length; ++x) {
      all[x & 3][pixels[x]] = 1;
      changed[x & 3][pixels[x]] |= marks[x];
    }
    for (std::size_t x = 0; x < length; ++x) changed_count += marks[x];
  }
  std::array<bool, 256> used_all{};
  std::array<bool, 256> used_changed{};
  for (std::size_t i = 0; i < 256; ++i) {
    used_all[i] = (all[0][i] | all[1][i] | all[2][i] | all[3][i]) != 0;
    used_changed[i] = (changed[0][i] | changed[1][i] | changed[2][i] | changed[3][i]) != 0;
  }

  // Each way of writing the part: opaque or with the unchanged pixels transparent (when
  // there are any), in the file's table (when it holds the colours) or in one of the
  // frame's own (when that narrows the codes). The smallest is kept; the first of equals.
  const bool all_changed = changed_count == static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height);
  const PixelRect on_screen{job.rect.x + part.x, job.rect.y + part.y, part.width, part.height};
  std::size_t best_size = SIZE_MAX;
  Candidate candidate;
  Candidate best;
  for (const bool transparent : {false, true}) {
    if (transparent && all_changed) break;
    const std::array<bool, 256>& used = transparent ? used_changed : used_all;
    const bool file_table = FileTable(used, job, transparent, candidate);
    const int file_code_size = file_table ? candidate.code_size : 9;
    for (int way = 0; way < 2; ++way) {
      if (way == 0 && !file_table) continue;
      if (way == 1) {
        OwnTable(used, used_all, job, transparent, candidate);
        if (candidate.code_size >= file_code_size) continue;
      }
      // Transparent, the unchanged pixels are tried both in runs of their own colour
      // and all transparent.
      for (int runs = transparent ? 1 : 0; runs >= 0; --runs) {
        Fill(job, part, mask, candidate, runs == 1, workspace.pixels);
        const std::size_t size = Compress(candidate, part, workspace, workspace.other);
        if (size < best_size) {
          best_size = size;
          best = candidate;
          std::swap(workspace.data, workspace.other);
        }
      }
    }
  }
  WriteFrame(job, on_screen, best, workspace.data, out);
}

}  // namespace platform
