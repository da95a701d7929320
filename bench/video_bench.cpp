// What a video recording costs: the show played headless at the 386's pace with its keys
// pressed automatically (as `demo --headless --keys auto --record show.EXT`), into each
// container, beside the plain run of record_bench's BM_Show.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "demo/frame.h"
#include "platform/capture/gif_output.h"
#include "platform/capture/video_recording.h"
#include "platform/run/session.h"

namespace {

const char* const kContainers[] = {".mp4", ".webm", ".mkv"};

void BM_ShowAsVideo(benchmark::State& state) {
  const char* container = kContainers[state.range(0)];
  const std::string path = "/tmp/lumarc-video-bench-" + std::to_string(getpid()) + container;
  for (auto _ : state) {
    platform::SessionSettings settings;
    settings.machine.pace = platform::kSpeed386;  // the command line's default
    settings.keys.auto_keys = true;
    platform::Session session(settings, std::make_unique<platform::StringConsoleSink>());
    std::unique_ptr<platform::VideoRecording> video =
        platform::OpenVideoRecording(path, platform::kRecordingWidth, platform::kRecordingHeight);
    session.frames().add_output(*video);
    session.sound().add_output(*video);
    session.run(demo::Main);  // the file is in place at the end of the run
  }
  std::remove(path.c_str());
  state.SetLabel(container);
}
BENCHMARK(BM_ShowAsVideo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
