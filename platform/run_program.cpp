#include "platform/run_program.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capture/gif_output.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/video_recording.h"
#include "platform/capture/wav_writer.h"
#include "platform/front/headless/headless_front.h"
#include "platform/front/window/window_front.h"
#include "platform/run/options.h"
#include "platform/run/session.h"
#include "platform/run/trace_writer.h"

namespace platform {

namespace {

// What the stop signals reach: the session of the run, once there is one. A signal that
// comes before it is kept and passed on when the session is made.
std::atomic<Session*> signalled_session{nullptr};
volatile std::sig_atomic_t stop_signalled = 0;

extern "C" void OnStopSignal(int) {
  stop_signalled = 1;
  if (Session* session = signalled_session.load()) session->machine().request_stop();
}

// The signals that ask a run to end: an interrupt, a termination, a closed terminal, a
// quit. Each stops the run at once, cleanly, with its files finished.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

// Catches the stop signals for as long as this lives; the handlers it found are put back
// afterwards.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &action, &old_stop_[i]);
    // A closed pipe is an output error for the console to report, not a reason to die.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~StopSignals() {
    signalled_session.store(nullptr);
    for (std::size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &old_stop_[i], nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
    stop_signalled = 0;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  void reach(Session& session) {
    signalled_session.store(&session);
    if (stop_signalled) session.stop();
  }

 private:
  struct sigaction old_stop_[kStopSignalCount]{};
  struct sigaction old_pipe_{};
};

struct StandardDescriptors {
  bool stdout_open = true;
  bool stderr_open = true;
};

// Keeps descriptors 0 to 2 taken, so that no file the run opens becomes standard output.
// Says which of the outputs were open.
StandardDescriptors ReserveStandardDescriptors() {
  StandardDescriptors open{fcntl(STDOUT_FILENO, F_GETFD) != -1, fcntl(STDERR_FILENO, F_GETFD) != -1};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != fd && opened >= 0) close(opened);
    }
  }
  return open;
}

bool UsableDirectory(const ProgramInfo& info, const char* what, const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::cerr << info.name << ": cannot use " << what << " directory '" << dir
              << "': " << (ec ? ec.message() : "not a directory") << "\n";
    return false;
  }
  return true;
}

// Writes the help or the version to standard output; an output that fails (a full disk,
// a closed descriptor) is reported, and the status is then 1.
int PrintAndExit(const ProgramInfo& info, bool stdout_open, const std::string& text) {
  errno = 0;
  if (stdout_open) std::cout << text << std::flush;
  if (stdout_open && std::cout) return kExitSuccess;
  const int error = stdout_open ? errno : EBADF;
  std::cerr << info.name << ": write error: " << std::strerror(error != 0 ? error : EIO) << "\n";
  return kExitFailure;
}

std::string Seconds(std::uint64_t centiseconds) {
  std::ostringstream text;
  text << centiseconds / 100 << "." << std::setw(2) << std::setfill('0') << centiseconds % 100 << " s";
  return text.str();
}

int RunProgramUnguarded(const ProgramInfo& info, int argc, char** argv, void (*program)()) {
  const StandardDescriptors standard = ReserveStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<HostOptions> options = ParseHostOptions(args, error);
  if (!options) {
    std::cerr << info.name << ": " << error << "\nTry '" << info.name << " --help' for more information.\n";
    return kExitUsage;
  }
  if (options->help) return PrintAndExit(info, standard.stdout_open, UsageText(info));
  if (options->version) return PrintAndExit(info, standard.stdout_open, VersionText(info));
  auto say = [&info](const std::string& message) { std::cerr << info.name << ": " << message << "\n"; };
  if (!options->misplaced_options.empty()) {
    say("warning: host option " + JoinCommandLine(options->misplaced_options) +
        " after the program's words is passed to the program; write host options first");
  }
  StopSignals signals;
  if (!UsableDirectory(info, "snapshot", options->snapshot_dir)) return kExitFailure;
  // The capture directory is made at start only when something is sure to go there, so
  // that a mistyped one is reported before the show runs.
  if ((options->snapshot_numbered || options->capture_dir != ".") &&
      !UsableDirectory(info, "capture", options->capture_dir))
    return kExitFailure;

  // The files are opened before the window and the show, so that one that cannot be
  // written stops the run at once. The machine's clock starts at 0.
  std::unique_ptr<GifRecorder> recorder;
  std::unique_ptr<GifOutput> recording;
  std::unique_ptr<VideoRecording> video;
  // Where the pictures' recording ends on machine time, once it has.
  std::function<std::optional<std::uint64_t>()> pictures_end = [&]() -> std::optional<std::uint64_t> {
    if (recording && recording->finished()) return recorder->end_ns();
    if (video && video->pictures_finished()) return video->end_ns();
    return std::nullopt;
  };
  std::unique_ptr<WavRecorder> sound_recorder;
  std::unique_ptr<WavOutput> sound_recording;
  std::unique_ptr<TraceFile> trace_file;
  try {
    if (VideoRecordingName(options->record_path)) {
      video = OpenVideoRecording(options->record_path, kRecordingWidth, kRecordingHeight);
    } else if (!options->record_path.empty()) {
      recorder = std::make_unique<GifRecorder>(options->record_path, 0, kRecordingWidth, kRecordingHeight);
      recording = std::make_unique<GifOutput>(*recorder);
    }
    if (!options->record_audio_path.empty()) {
      sound_recorder = std::make_unique<WavRecorder>(options->record_audio_path);
      sound_recording = std::make_unique<WavOutput>(*sound_recorder);
      // Recorded together, the sound lasts as long as the pictures.
      if (!options->record_path.empty()) sound_recording->keep_length(pictures_end);
    }
    if (!options->trace_path.empty()) trace_file = std::make_unique<TraceFile>(options->trace_path, standard.stderr_open);
  } catch (const std::exception& e) {
    say(e.what());
    return kExitFailure;
  }

  std::unique_ptr<WindowFront> window = OpenWindowUnlessHeadless(info.name, *options);
  if (window && (!options->snapshot_dir.empty() || options->snapshot_numbered || !options->snapshot_at_ns.empty()))
    say("snapshots are taken in headless runs; in the window, Ctrl+F5 saves one");

  SessionSettings settings = SessionSettingsOf(*options);
  settings.report = say;
  if (window) {
    window->configure(settings);
  } else if (options->keys.keys.empty() && options->keys.mouse.empty() && !options->keys.auto_keys) {
    // Nobody can press a key in a run without a window: play it through.
    settings.keys.auto_keys = true;
    settings.first_wait_notice = "no key script given; pressing a key at every wait (--keys auto)";
  }
  Session session(settings, std::make_unique<FdConsoleSink>(STDOUT_FILENO));
  if (!standard.stdout_open) session.machine().set_console_broken("Bad file descriptor");
  std::unique_ptr<TraceWriter> trace;
  if (trace_file) {
    trace = std::make_unique<TraceWriter>(trace_file->stream(), trace_file->name(), options->trace_ticks);
    session.machine().set_trace(trace.get());
  }
  if (recording) session.frames().add_output(*recording);
  if (video) {
    session.frames().add_output(*video);
    session.sound().add_output(*video);
  }
  if (sound_recording) session.sound().add_output(*sound_recording);
  SnapshotSettings snapshots{options->snapshot_dir, options->snapshot_at_ns, options->snapshot_numbered,
                             options->capture_dir, info.name};
  HeadlessFront headless(std::move(snapshots));
  if (!window) session.set_watcher(&headless);
  signals.reach(session);

  SessionOutcome outcome = window ? window->run(session, program) : session.run(program);
  session.machine().set_trace(nullptr);
  for (const std::string& message : outcome.messages) say(message);
  auto fail = [&](const std::string& message) {
    say(message);
    if (outcome.exit_status == kExitSuccess) outcome.exit_status = kExitFailure;
  };
  if (trace_file) {
    try {
      trace_file->finish();
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  // An interrupted run ends its recording too: what was shown up to the stop.
  if (recording && recording->finished())
    say("recorded " + recorder->path() + ": " + std::to_string(recorder->frames_written()) + " frames, " +
        Seconds(recorder->total_delay_cs()));
  if (video && video->finished())
    say("recorded " + video->path() + ": " + std::to_string(video->frames_written()) + " frames, " +
        Seconds(video->end_ns() / 10'000'000u));
  if (sound_recording && sound_recording->finished())
    say("recorded " + sound_recorder->path() + ": " + std::to_string(sound_recorder->samples()) + " samples, " +
        Seconds(sound_recorder->samples() * 100 / kSampleRateHz));
  if (!headless.snapshots().empty()) {
    const std::size_t count = headless.snapshots().size();
    say(std::to_string(count) + " snapshot" + (count == 1 ? "" : "s") + " in " +
        (options->snapshot_numbered ? options->capture_dir : options->snapshot_dir) + "; the last is " +
        headless.snapshots().back());
  }
  return outcome.exit_status;
}

}  // namespace

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*program)()) {
  // Whatever fails outside the program's own run (memory for the options, a front end that
  // cannot start) ends with a message and status 1, never with an escaped exception.
  try {
    return RunProgramUnguarded(info, argc, argv, program);
  } catch (const std::exception& e) {
    std::cerr << info.name << ": " << e.what() << "\n";
  } catch (...) {
    std::cerr << info.name << ": unexpected failure\n";
  }
  return kExitFailure;
}

}  // namespace platform
