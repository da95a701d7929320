/*
 * Loads the video module on the first successful call and has its entry point make the recording,
 * turning either failure into std::runtime_error.
 */
#include "platform/capture/video_recording.h"

#include <stdexcept>

#include "platform/run/host_module.h"

namespace platform {

std::unique_ptr<VideoRecording> OpenVideoRecording(const std::string& path, int width, int height) {
  // Kept between calls once found; a failed load leaves it null, so the next call tries again.
  static OpenVideoRecordingFunction open = nullptr;
  std::string error;
  if (!open) {
    open = reinterpret_cast<OpenVideoRecordingFunction>(
        LoadHostModule(kVideoModuleFile, kOpenVideoRecordingSymbol, "the video module", error));
    if (!open) throw std::runtime_error("cannot write " + path + ": " + error);
  }
  std::unique_ptr<VideoRecording> recording(open(path, width, height, error));
  if (!recording) throw std::runtime_error(error);
  return recording;
}

}  // namespace platform
