// What a recording costs: the show played headless at the 386's pace with its keys pressed
// automatically (as `demo --headless --keys auto [/b]`), plain and with --record's outputs (the retrace sink, the GIF laid out at 640x400), on
// both pixel paths. The ratio of the two is the cost of recording.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo/frame.h"
#include "plasma/plasma.h"
#include "platform/capture/gif_lzw.h"
#include "platform/capture/gif_output.h"
#include "platform/capture/gif_recorder.h"
#include "platform/run/key_script.h"
#include "platform/run/session.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

// One whole show, as RunProgram runs it headless; recorded into `gif_path` unless empty.
void PlayShow(bool bios, const std::string& gif_path) {
  platform::MachineConfig config;
  config.pace = platform::kSpeed386;  // the command line's default
  config.command_line = bios ? "/b" : "";
  platform::SessionSettings settings;
  settings.machine = config;
  settings.keys.auto_keys = true;
  platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
  std::unique_ptr<platform::GifRecorder> recorder;
  std::unique_ptr<platform::GifOutput> output;
  if (!gif_path.empty()) {
    recorder = std::make_unique<platform::GifRecorder>(gif_path, 0, platform::kRecordingWidth,
                                                       platform::kRecordingHeight);
    output = std::make_unique<platform::GifOutput>(*recorder);
    session.frames().add_output(*output);
  }
  session.run(demo::Main);  // the recording is finished at the end of the run
}

void BM_Show(benchmark::State& state) {
  const bool bios = state.range(0) != 0;
  const bool recorded = state.range(1) != 0;
  const std::string path = recorded ? "/tmp/lumarc-record-bench-" + std::to_string(getpid()) + ".gif" : "";
  for (auto _ : state) PlayShow(bios, path);
  if (recorded) std::remove(path.c_str());
  state.SetLabel(std::string(bios ? "bios" : "direct") + (recorded ? ", recorded" : ", plain"));
}
BENCHMARK(BM_Show)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The pixels of every frame of the show's recording, as the recorder compresses them.
struct Frame {
  int width;
  int height;
  std::vector<platform::Byte> pixels;
};

const std::vector<Frame>& ShowFrames() {
  static const std::vector<Frame> frames = [] {
    const std::string path = "/tmp/lumarc-record-bench-frames-" + std::to_string(getpid()) + ".gif";
    PlayShow(false, path);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("cannot read the show's recording");
    std::vector<Frame> read;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const int width = image.ImageDesc.Width;
      const int height = image.ImageDesc.Height;
      read.push_back({width, height, {image.RasterBits, image.RasterBits + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)}});
    }
    DGifCloseFile(gif, &error);
    std::remove(path.c_str());
    return read;
  }();
  return frames;
}

// Compressing the whole show's frames, the largest part of what a recording costs.
void BM_CompressShow(benchmark::State& state) {
  const std::vector<Frame>& frames = ShowFrames();
  platform::GifLzwEncoder encoder;
  std::vector<platform::Byte> out;
  std::int64_t pixels = 0;
  for (const Frame& frame : frames) pixels += static_cast<std::int64_t>(frame.pixels.size());
  for (auto _ : state) {
    for (const Frame& frame : frames) {
      out.clear();
      encoder.encode(frame.pixels.data(), frame.width, frame.height, static_cast<std::size_t>(frame.width), out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetLabel(std::to_string(frames.size()) + " frames, " + std::to_string(pixels) + " pixels");
}
BENCHMARK(BM_CompressShow)->Unit(benchmark::kMillisecond);

// A minute of the plasma example recorded, as `plasma --headless --keys Esc@60s --record`:
// every frame a whole screen in a new palette, 2 411 frames, 280 MB, compressed on
// range(0) threads (the file the same for any count).
void BM_PlasmaMinute(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = "/tmp/lumarc-record-bench-plasma-" + std::to_string(getpid()) + ".gif";
  for (auto _ : state) {
    platform::MachineConfig config;
    config.pace = platform::kSpeed386;
    platform::SessionSettings settings;
    settings.machine = config;
    std::string error;
    settings.keys = *platform::ParseKeyScript("Esc@60s", error);
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    platform::GifRecorder recorder(path, 0, platform::kRecordingWidth, platform::kRecordingHeight,
                                   platform::GifRecorderSettings{threads, platform::GifFrameStyle::Smallest});
    platform::GifOutput output(recorder);
    session.frames().add_output(output);
    session.run(plasma::Main);
  }
  std::remove(path.c_str());
  state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}
BENCHMARK(BM_PlasmaMinute)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
