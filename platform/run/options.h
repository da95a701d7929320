// The host's command line: GNU-style long options before the program's own words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/key_script.h"
#include "platform/pc/machine.h"

namespace platform {

struct HostOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  KeyScript keys;
  std::string snapshot_dir;               // --snapshot DIR: named snapshots; empty: none
  std::vector<std::uint64_t> snapshot_at_ns;
  Adapter adapter = Adapter::Vga;
  bool graphics_driver_present = true;
  bool mouse = false;
  PaceProfile pace = kSpeed386;            // --speed
  std::string speed_name = "386";
  std::string record_path;                 // --record: an animated GIF of the run; empty: none
  std::string trace_path;                  // --trace: the programmer's trace; "-" standard error
  std::string capture_dir = ".";           // --capture-dir: numbered screenshots go here
  bool snapshot_numbered = false;          // --screenshots: numbered screenshots in capture_dir
  bool square_pixels = false;              // --aspect square; the default is the 4:3 view
  bool fullscreen = false;                 // --fullscreen: the window starts in desktop fullscreen
  bool close_at_end = false;               // --close-at-end: the window closes when the program ends
  std::vector<std::string> program_words;  // the PC's command line, word by word
  // Host options among the program's words (not after "--"): they stay the program's, and
  // the host warns about them.
  std::vector<std::string> misplaced_options;
};

// Options are taken up to the first word that is not one, or up to "--"; the rest is the
// program's. Returns nothing and sets `error` for an unknown or malformed option.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error);

// Whether `word` is one of the host's options ("--name", "--name=value", "-h", "-V").
bool IsHostOption(std::string_view word);

// The words joined with blanks, as the PC's command line.
std::string JoinCommandLine(const std::vector<std::string>& words);

// The machine that the options ask for: its adapter, graphics driver, mouse, pace and the
// program's command line. A host adds what it has of its own (a window's mouse).
MachineConfig MachineConfigOf(const HostOptions& options);

// The option summary for --help.
std::string HostOptionsHelp();

}  // namespace platform
