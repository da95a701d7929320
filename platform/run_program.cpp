#include "platform/run_program.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capture/gif_output.h"
#include "platform/capture/gif_recorder.h"
#include "platform/front/headless/headless_front.h"
#include "platform/run/options.h"
#include "platform/run/trace_writer.h"
#include "platform/front/window/window_host.h"
#include "platform/video/frame_bus.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// What the stop signals reach: the machine of the run, once there is one. A signal that
// comes before it is kept and passed on when the machine is made.
std::atomic<Machine*> signalled_machine{nullptr};
volatile std::sig_atomic_t stop_signalled = 0;

extern "C" void OnStopSignal(int) {
  stop_signalled = 1;
  if (Machine* machine = signalled_machine.load()) machine->request_stop();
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
    signalled_machine.store(nullptr);
    for (std::size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &old_stop_[i], nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
    stop_signalled = 0;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  void reach(Machine& machine) {
    signalled_machine.store(&machine);
    if (stop_signalled) machine.request_stop();
  }

 private:
  struct sigaction old_stop_[kStopSignalCount]{};
  struct sigaction old_pipe_{};
};

// Keeps descriptors 0 to 2 taken, so that no file the host opens becomes standard output.
// Returns false when standard output was closed.
bool ReserveStandardDescriptors() {
  bool stdout_open = fcntl(STDOUT_FILENO, F_GETFD) != -1;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != fd && opened >= 0) close(opened);
    }
  }
  return stdout_open;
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
  if (stdout_open && std::cout) return 0;
  const int error = stdout_open ? errno : EBADF;
  std::cerr << info.name << ": write error: " << std::strerror(error != 0 ? error : EIO) << "\n";
  return kExitFailure;
}

std::string Usage(const ProgramInfo& info) {
  return "Usage: " + info.name + " [HOST OPTION]... [--] " + info.usage_words + "\n" + info.summary + "\n\n" +
         HostOptionsHelp() + "\n" + WindowHotkeysHelp();
}

int RunProgramUnguarded(const ProgramInfo& info, int argc, char** argv, void (*program)()) {
  bool stdout_open = ReserveStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<HostOptions> options = ParseHostOptions(args, error);
  if (!options) {
    std::cerr << info.name << ": " << error << "\nTry '" << info.name << " --help' for more information.\n";
    return kExitUsage;
  }
  if (options->help) return PrintAndExit(info, stdout_open, Usage(info));
  if (options->version) return PrintAndExit(info, stdout_open, info.name + " (Lumarc) " LUMARC_VERSION "\n");
  if (!options->misplaced_options.empty()) {
    std::cerr << info.name << ": warning: host option " << JoinCommandLine(options->misplaced_options)
              << " after the program's words is passed to the program; write host options first\n";
  }
  StopSignals signals;
  if (!UsableDirectory(info, "snapshot", options->snapshot_dir)) return kExitFailure;
  // The capture directory is made at start only when something is sure to go there, so
  // that a mistyped one is reported before the show runs.
  if ((options->snapshot_numbered || options->capture_dir != ".") &&
      !UsableDirectory(info, "capture", options->capture_dir))
    return kExitFailure;

  // The recording's file is opened before the window and the show, so that one that cannot
  // be written stops the run at once. The machine's clock starts at 0.
  // One sink per run hands every changed frame to the run's outputs.
  RetraceSink sink;
  std::unique_ptr<GifRecorder> recorder;
  std::unique_ptr<GifOutput> recording;
  if (!options->record_path.empty()) {
    try {
      recorder = std::make_unique<GifRecorder>(options->record_path, 0, kRecordingWidth, kRecordingHeight);
    } catch (const std::exception& e) {
      std::cerr << info.name << ": " << e.what() << "\n";
      return kExitFailure;
    }
    recording = std::make_unique<GifOutput>(*recorder);
    sink.add_output(*recording);
  }

  // The trace's file too, before the show.
  std::ofstream trace_file;
  std::unique_ptr<TraceWriter> trace;
  if (!options->trace_path.empty()) {
    if (options->trace_path != "-") {
      trace_file.open(options->trace_path, std::ios::out | std::ios::trunc);
      if (!trace_file) {
        std::cerr << info.name << ": cannot write " << options->trace_path << ": " << std::strerror(errno) << "\n";
        return kExitFailure;
      }
    }
    trace = std::make_unique<TraceWriter>(options->trace_path == "-" ? std::cerr : trace_file);
  }

  std::unique_ptr<WindowHost> window = OpenWindowUnlessHeadless(info.name, *options);
  if (window && (!options->snapshot_dir.empty() || options->snapshot_numbered || !options->snapshot_at_ns.empty()))
    std::cerr << info.name << ": snapshots are taken in headless runs; in the window, Ctrl+F5 saves one\n";
  if (!window && options->keys.keys.empty() && !options->keys.auto_keys) {
    // Nobody can press a key in a run without a window: play it through.
    options->keys.auto_keys = true;
    std::cerr << info.name << ": no key script given; pressing a key at every wait (--keys auto)\n";
  }

  MachineConfig config = MachineConfigOf(*options);
  if (window) WindowHost::Configure(config);
  Machine machine(config, std::make_unique<FdConsoleSink>(STDOUT_FILENO));
  if (!stdout_open) machine.set_console_broken("Bad file descriptor");
  machine.set_trace(trace.get());

  HeadlessSettings settings{options->keys, options->snapshot_dir, options->snapshot_at_ns};
  settings.numbered_snapshots = options->snapshot_numbered;
  settings.capture_dir = options->capture_dir;
  settings.program_name = info.name;
  settings.sink = &sink;
  HeadlessHost host(std::move(settings));
  MachineScope scope(machine);
  signals.reach(machine);

  int code = 0;
  try {
    if (window) {
      window->run(machine, program, sink);
    } else {
      machine.attach_host(&host);
      program();
    }
  } catch (const ProgramExit& exit) {
    code = exit.code;
    if (!exit.message.empty()) std::cerr << info.name << ": " << exit.message << "\n";
  } catch (const std::exception& e) {
    code = kExitFailure;
    std::cerr << info.name << ": " << e.what() << "\n";
  }
  machine.attach_host(nullptr);
  machine.set_trace(nullptr);
  if (trace_file.is_open()) {
    trace_file.close();
    if (trace_file.fail()) {
      std::cerr << info.name << ": cannot write " << options->trace_path << "\n";
      if (code == 0) code = kExitFailure;
    }
  }
  if (!window) {
    try {
      host.on_program_end(machine);
    } catch (const ProgramExit& exit) {
      std::cerr << info.name << ": " << exit.message << "\n";
      if (code == 0) code = exit.code;
    }
  }

  // An interrupted run ends its recording too: what was shown up to the stop.
  if (recorder && recorder->recording()) {
    try {
      recording->finish(machine.now_ns(), sink.scan_now(machine));
      std::cerr << info.name << ": recorded " << recorder->path() << ": " << recorder->frames_written()
                << " frames, " << recorder->total_delay_cs() / 100 << "." << std::setw(2) << std::setfill('0')
                << recorder->total_delay_cs() % 100 << " s\n";
    } catch (const std::exception& e) {
      std::cerr << info.name << ": " << e.what() << "\n";
      if (code == 0) code = kExitFailure;
    }
  }
  if (!host.snapshots().empty()) {
    std::cerr << info.name << ": " << host.snapshots().size() << " snapshot"
              << (host.snapshots().size() == 1 ? "" : "s") << " in "
              << (options->snapshot_numbered ? options->capture_dir : options->snapshot_dir)
              << "; the last is " << host.snapshots().back() << "\n";
  }
  return code;
}

}  // namespace

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*program)()) {
  // Whatever fails outside the program's own run (memory for the options, a host that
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
