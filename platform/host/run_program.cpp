/*
 * Takes a program from its command line to its exit status on a headless machine. Options are
 * settled first, since usage errors, help and version all return before a machine exists. The
 * machine then gets its host and scope, the signal handlers are pointed at it, and the program
 * runs on the calling thread until it returns or throws ProgramExit.
 */
#include "platform/host/run_program.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/headless_host.h"
#include "platform/host/options.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Set only while a program may be running; a signal handler takes no argument of its own, so the
// machine is reached through here.
Machine* signalled_machine = nullptr;

// Runs in signal context, so request_stop must keep to what is allowed there.
extern "C" void OnStopSignal(int) {
  if (signalled_machine) signalled_machine->request_stop();
}

void InstallSignalHandlers(Machine& machine) {
  signalled_machine = &machine;
  // Zeroed flags leave out SA_RESTART, so a blocking system call that a stop signal interrupts can
  // fail with EINTR instead of resuming.
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed pipe is an output error for the console to report, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
}

// Keeps descriptors 0 to 2 taken, so that no file the host opens becomes standard output.
// Returns false when standard output was closed.
bool ReserveStandardDescriptors() {
  // Asked before the loop, which would make a closed standard output look open.
  bool stdout_open = fcntl(STDOUT_FILENO, F_GETFD) != -1;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      // open gives the lowest free descriptor, and going upwards means that is `fd` itself once
      // the lower ones are taken. Any other result is closed again.
      int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != fd && opened >= 0) close(opened);
    }
  }
  return stdout_open;
}

void PrintUsage(const ProgramInfo& info) {
  std::cout << "Usage: " << info.name << " [HOST OPTION]... [--] " << info.usage_words << "\n"
            << info.summary << "\n\n"
            << HostOptionsHelp();
}

}  // namespace

int RunProgram(const ProgramInfo& info, int argc, char** argv, void (*program)()) {
  // Has to come before anything else opens a file, which could otherwise land on descriptor 1 and
  // receive the program's output.
  bool stdout_open = ReserveStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<HostOptions> options = ParseHostOptions(args, error);
  if (!options) {
    std::cerr << info.name << ": " << error << "\nTry '" << info.name << " --help' for more information.\n";
    return kExitUsage;
  }
  if (options->help) {
    PrintUsage(info);
    return 0;
  }
  if (options->version) {
    std::cout << info.name << " (Lumarc) " << LUMARC_VERSION << "\n";
    return 0;
  }
  if (!options->snapshot_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options->snapshot_dir, ec);
    // An existing directory is no error. The second test also turns down a path that exists as
    // something else, in case no error code was set.
    if (ec || !std::filesystem::is_directory(options->snapshot_dir)) {
      std::cerr << info.name << ": cannot use snapshot directory '" << options->snapshot_dir
                << "': " << (ec ? ec.message() : "not a directory") << "\n";
      return kExitUsage;
    }
  }

  MachineConfig config;
  config.adapter = options->adapter;
  config.graphics_driver_present = options->graphics_driver_present;
  config.mouse_driver = options->mouse;
  config.command_line = JoinCommandLine(options->program_words);
  Machine machine(config, std::make_unique<FdConsoleSink>(STDOUT_FILENO));
  // Descriptor 1 now leads to /dev/null, where writes would succeed unnoticed, so the machine is
  // told that its console is broken.
  if (!stdout_open) machine.set_console_broken("Bad file descriptor");

  HeadlessHost host(HeadlessSettings{options->keys, options->snapshot_dir, options->snapshot_at_ns});
  machine.attach_host(&host);
  MachineScope scope(machine);
  InstallSignalHandlers(machine);

  int code = 0;
  try {
    program();
  } catch (const ProgramExit& exit) {
    // A program that simply returns leaves the status at 0.
    code = exit.code;
    if (!exit.message.empty()) std::cerr << info.name << ": " << exit.message << "\n";
  }
  // The machine is destroyed on return; from here a late stop signal finds null and does nothing.
  signalled_machine = nullptr;

  // Reported after a failed run too, and on standard error to keep it out of the program's own
  // output.
  if (!host.snapshots().empty()) {
    std::cerr << info.name << ": " << host.snapshots().size() << " snapshot"
              << (host.snapshots().size() == 1 ? "" : "s") << " in " << options->snapshot_dir
              << "; the last is " << host.snapshots().back() << "\n";
  }
  return code;
}

}  // namespace platform
