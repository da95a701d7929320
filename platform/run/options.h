// The front ends' options: one table of every option, from which the command line's
// parser, --help, the man pages' option list and the web page's address all come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/run_program.h"
#include "platform/run/key_script.h"
#include "platform/run/session.h"

namespace platform {

struct HostOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  KeyScript keys;
  std::string key_script;                   // the --keys scripts, one after the other
  std::uint64_t key_gap_ns = kDefaultKeyGapNs;  // --key-gap
  std::optional<std::uint64_t> until_ns;    // --until: the run ends at this machine time
  std::string snapshot_dir;               // --snapshot DIR: named snapshots; empty: none
  std::vector<std::uint64_t> snapshot_at_ns;
  Adapter adapter = Adapter::Vga;
  bool graphics_driver_present = true;
  bool mouse = false;
  PaceProfile pace = kSpeed386;            // --speed
  std::string speed_name = "386";
  std::string record_path;                 // --record: a GIF or video file of the run; empty: none
  std::string record_audio_path;           // --record-audio: the sound as a WAV file; empty: none
  bool mute = false;                       // --mute: the window and the page start muted
  std::string trace_path;                  // --trace: the programmer's trace; "-" standard error
  bool trace_ticks = false;                // --trace-ticks: IRQ 0 in the trace too
  std::string capture_dir = ".";           // --capture-dir: numbered screenshots go here
  bool snapshot_numbered = false;          // --screenshots: numbered screenshots in capture_dir
  bool square_pixels = false;              // --aspect square; the default is the 4:3 view
  bool fullscreen = false;                 // --fullscreen: the window starts in desktop fullscreen
  bool close_at_end = false;               // --close-at-end: the window closes when the program ends
  std::vector<std::string> program_words;  // the PC's command line, word by word
  // Host options among the program's words (not after "--"): they stay the program's, and
  // the front end warns about them.
  std::vector<std::string> misplaced_options;
};

// Where an option is given: on the command line, or in the web page's address.
enum class OptionSource { CommandLine, Page };

// One option of the table.
struct OptionSpec {
  std::string_view name;        // "keys", written --keys
  char short_name = 0;          // 'h' for -h; 0 for none
  std::string_view value_name;  // "SCRIPT"; empty for an option without a value
  // For --help and the man page: lines of text; a line that begins with two blanks is an
  // item of a list under the text before it.
  std::string_view help;
  // Why the page does not take the option; empty when it does.
  std::string_view not_on_page;
  // Applies the option; returns an error message without the option's name, or empty.
  std::string (*apply)(HostOptions& options, std::string_view value);
};

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& HostOptionTable();

// The most snapshot times a run may ask for, so that a short argument cannot ask for an
// unbounded number of files.
inline constexpr std::size_t kMaxSnapshotTimes = 10'000;

// A --record name for a video file: it ends in .mp4, .webm or .mkv, in any case.
bool VideoRecordingName(std::string_view name);

// Options are taken up to the first word that is not one, or up to "--"; the rest is the
// program's. On the command line an option's value is after '=' or the next word; from the
// page's address only after '='. Returns nothing and sets `error` for an unknown or
// malformed option, or one that `source` does not take.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error,
                                            OptionSource source = OptionSource::CommandLine);

// The words of a web page's address, as the command line would have them: each parameter
// NAME=VALUE becomes --NAME=VALUE (NAME= an empty value) and a bare NAME becomes --NAME, an
// option without a value, in the address's order;
// "program" names the program and "args" holds its words (split at blanks), which follow
// "--". Percent escapes and '+' are decoded. Nothing, and `error` set, for a malformed
// escape or a NUL byte.
struct PageAddress {
  std::string program;             // the last "program" given; empty when none is
  std::vector<std::string> words;  // host options, "--", the program's words
};
std::optional<PageAddress> ParsePageAddress(std::string_view query, std::string& error);

// Whether `word` is one of the options ("--name", "--name=value", "-h", "-V").
bool IsHostOption(std::string_view word);

// The words joined with blanks, as the PC's command line.
std::string JoinCommandLine(const std::vector<std::string>& words);

// The machine that the options ask for: its adapter, graphics driver, mouse, pace and the
// program's command line.
MachineConfig MachineConfigOf(const HostOptions& options);
// The run that the options ask for: that machine, the key script, the key gap and the end.
SessionSettings SessionSettingsOf(const HostOptions& options);

// The option summary for --help, with the exit statuses.
std::string HostOptionsHelp();
// What --help prints: the usage line, the program's summary, the options and the hotkeys.
std::string UsageText(const ProgramInfo& info);
// What --version prints: "demo (Lumarc) 1.0".
std::string VersionText(const ProgramInfo& info);
// The options as the man pages' HOST OPTIONS section, in roff.
std::string HostOptionsRoff();

}  // namespace platform
