// The host's command line: GNU-style long options before the program's own words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/key_script.h"
#include "platform/machine.h"

namespace platform {

struct HostOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  KeyScript keys;
  std::string key_script_text;
  std::string snapshot_dir;               // empty: no snapshots
  std::vector<std::uint64_t> snapshot_at_ns;
  Adapter adapter = Adapter::Vga;
  bool graphics_driver_present = true;
  bool mouse = false;
  std::vector<std::string> program_words;  // the PC's command line, word by word
};

// Options are taken up to the first word that is not one, or up to "--"; the rest is the
// program's. Returns nothing and sets `error` for an unknown or malformed option.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error);

// The words joined with blanks, as the PC's command line.
std::string JoinCommandLine(const std::vector<std::string>& words);

// The option summary for --help.
std::string HostOptionsHelp();

}  // namespace platform
