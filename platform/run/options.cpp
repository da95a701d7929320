#include "platform/run/options.h"

#include <cctype>
#include <string>
#include <string_view>

namespace platform {

namespace {

// Every long option that the parser below takes.
constexpr std::string_view kLongOptions[] = {
    "--help",     "--version",     "--headless",    "--mouse",       "--no-graphics-driver",
    "--keys",     "--snapshot",    "--screenshots", "--capture-dir", "--record",
    "--speed",    "--aspect",      "--fullscreen",  "--snapshot-at", "--adapter",
    "--close-at-end", "--trace"};

bool EndsWithGif(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view suffix = name.substr(name.size() - 4);
  const char gif[] = ".gif";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(suffix[i])) != gif[i]) return false;
  return true;
}

const PaceProfile* FindSpeed(std::string_view name) {
  if (name == "286") return &kSpeed286;
  if (name == "386") return &kSpeed386;
  if (name == "486") return &kSpeed486;
  if (name == "max") return &kSpeedMax;
  return nullptr;
}

std::optional<std::vector<std::uint64_t>> ParseTimes(std::string_view text) {
  std::vector<std::uint64_t> times;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    auto time = ParseDuration(text.substr(0, comma));
    if (!time) return std::nullopt;
    times.push_back(*time);
    if (comma == std::string_view::npos) return times;
    text.remove_prefix(comma + 1);
  }
  return std::nullopt;  // empty, or a comma with no time after it
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error) {
  HostOptions options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "-V") {
      (arg == "-h" ? options.help : options.version) = true;
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) break;  // the program's first word

    std::string name = arg;
    std::optional<std::string> value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    auto take_value = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      error = "option '" + name + "' requires an argument";
      return std::nullopt;
    };
    auto no_value = [&]() {
      if (value) error = "option '" + name + "' doesn't allow an argument";
      return !value;
    };

    if (name == "--help") {
      if (!no_value()) return std::nullopt;
      options.help = true;
    } else if (name == "--version") {
      if (!no_value()) return std::nullopt;
      options.version = true;
    } else if (name == "--headless") {
      if (!no_value()) return std::nullopt;
      options.headless = true;
    } else if (name == "--mouse") {
      if (!no_value()) return std::nullopt;
      options.mouse = true;
    } else if (name == "--no-graphics-driver") {
      if (!no_value()) return std::nullopt;
      options.graphics_driver_present = false;
    } else if (name == "--keys") {
      auto text = take_value();
      if (!text) return std::nullopt;
      auto script = ParseKeyScript(*text, error);
      if (!script) {
        error = "--keys: " + error;
        return std::nullopt;
      }
      if (script->keys.size() > kMaxScriptedKeys - options.keys.keys.size()) {
        error = "--keys: the scripts ask for more than " + std::to_string(kMaxScriptedKeys) + " presses";
        return std::nullopt;
      }
      options.keys.auto_keys = options.keys.auto_keys || script->auto_keys;
      options.keys.keys.insert(options.keys.keys.end(), script->keys.begin(), script->keys.end());
      options.keys.mouse.insert(options.keys.mouse.end(), script->mouse.begin(), script->mouse.end());
    } else if (name == "--snapshot") {
      auto dir = take_value();
      if (!dir) return std::nullopt;
      if (dir->empty()) {
        error = "--snapshot: the directory name is empty";
        return std::nullopt;
      }
      options.snapshot_dir = *dir;
    } else if (name == "--screenshots") {
      if (!no_value()) return std::nullopt;
      options.snapshot_numbered = true;
    } else if (name == "--capture-dir") {
      auto dir = take_value();
      if (!dir) return std::nullopt;
      if (dir->empty()) {
        error = "--capture-dir: the directory name is empty";
        return std::nullopt;
      }
      options.capture_dir = *dir;
    } else if (name == "--record") {
      auto file = take_value();
      if (!file) return std::nullopt;
      if (file->empty()) {
        error = "--record: the file name is empty";
        return std::nullopt;
      }
      if (!EndsWithGif(*file)) {
        error = "--record: the file name must end in .gif, not '" + *file + "'";
        return std::nullopt;
      }
      options.record_path = *file;
    } else if (name == "--trace") {
      auto file = take_value();
      if (!file) return std::nullopt;
      if (file->empty()) {
        error = "--trace: the file name is empty";
        return std::nullopt;
      }
      options.trace_path = *file;
    } else if (name == "--speed") {
      auto text = take_value();
      if (!text) return std::nullopt;
      const PaceProfile* profile = FindSpeed(*text);
      if (!profile) {
        error = "--speed: expected 286, 386, 486 or max, not '" + *text + "'";
        return std::nullopt;
      }
      options.pace = *profile;
      options.speed_name = *text;
    } else if (name == "--aspect") {
      auto text = take_value();
      if (!text) return std::nullopt;
      if (*text == "4:3") {
        options.square_pixels = false;
      } else if (*text == "square") {
        options.square_pixels = true;
      } else {
        error = "--aspect: expected 4:3 or square, not '" + *text + "'";
        return std::nullopt;
      }
    } else if (name == "--fullscreen") {
      if (!no_value()) return std::nullopt;
      options.fullscreen = true;
    } else if (name == "--close-at-end") {
      if (!no_value()) return std::nullopt;
      options.close_at_end = true;
    } else if (name == "--snapshot-at") {
      auto text = take_value();
      if (!text) return std::nullopt;
      auto times = ParseTimes(*text);
      if (!times) {
        error = "--snapshot-at: expected times such as 1500ms,3s";
        return std::nullopt;
      }
      options.snapshot_at_ns.insert(options.snapshot_at_ns.end(), times->begin(), times->end());
    } else if (name == "--adapter") {
      auto text = take_value();
      if (!text) return std::nullopt;
      if (*text == "vga") {
        options.adapter = Adapter::Vga;
      } else if (*text == "ega") {
        options.adapter = Adapter::Ega;
      } else if (*text == "none") {
        options.adapter = Adapter::None;
      } else {
        error = "--adapter: expected vga, ega or none, not '" + *text + "'";
        return std::nullopt;
      }
    } else {
      error = "unrecognized option '" + arg + "'";
      return std::nullopt;
    }
  }
  const bool ended_by_double_dash = i > 0 && args[i - 1] == "--";
  options.program_words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (!ended_by_double_dash) {
    for (const std::string& word : options.program_words)
      if (IsHostOption(word)) options.misplaced_options.push_back(word);
  }
  if (!options.snapshot_at_ns.empty() && options.snapshot_dir.empty() && !options.snapshot_numbered) {
    error = "--snapshot-at: say where the snapshots go with --snapshot DIR or --screenshots";
    return std::nullopt;
  }
  return options;
}

bool IsHostOption(std::string_view word) {
  if (word == "-h" || word == "-V") return true;
  std::string_view name = word.substr(0, word.find('='));
  for (std::string_view option : kLongOptions)
    if (name == option) return true;
  return false;
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += words[i];
  }
  return line;
}

MachineConfig MachineConfigOf(const HostOptions& options) {
  MachineConfig config;
  config.adapter = options.adapter;
  config.graphics_driver_present = options.graphics_driver_present;
  config.mouse_driver = options.mouse || !options.keys.mouse.empty();
  config.pace = options.pace;
  config.command_line = JoinCommandLine(options.program_words);
  return config;
}

std::string HostOptionsHelp() {
  return "Host options (before the program's own words; '--' ends them):\n"
         "  --headless             run without a window, on virtual time; without --keys,\n"
         "                         a key is pressed at every wait\n"
         "  --keys SCRIPT          scripted keys, separated by commas or blanks:\n"
         "                           KEY        pressed at the program's next key wait\n"
         "                           KEY*N      N such presses, one per wait\n"
         "                           KEY@TIME   at machine time TIME (1500ms, 2s; at most 1000000000s)\n"
         "                           auto       a key at every wait, a second after it began\n"
         "                         KEY: a letter, a digit, Enter, Esc, Space, Tab, Backspace,\n"
         "                         F1-F12, Up, Down, Left, Right, Home, End, PgUp, PgDn,\n"
         "                         Ins, Del, Ctrl-Break; " +
         std::to_string(kMaxScriptedKeys) + " presses at most in all\n"
         "                           move@TIME:X,Y   the mouse to pixel (X, Y) at TIME\n"
         "                           click@TIME:X,Y  and a click of the left button there\n"
         "                           press@TIME:X,Y    the left button pressed there\n"
         "                           release@TIME:X,Y  and let go\n"
         "                         (mouse events install the mouse driver, as --mouse does)\n"
         "  --speed 286|386|486|max\n"
         "                         the pace of the PC: drawing, BIOS calls and key polls\n"
         "                         take the time they took on such a machine (default\n"
         "                         386); max runs at native speed, only pauses take time\n"
         "  --snapshot DIR         headless: save PNG snapshots into DIR: wait-NN.png at each\n"
         "                         key wait, close.png before the graphics close\n"
         "  --screenshots          headless: save numbered screenshots into the capture\n"
         "                         directory at the same moments instead (NAME-0001.png, the\n"
         "                         320x200 picture, and NAME-0001-4x3.png, the 1600x1200 view)\n"
         "  --snapshot-at TIMES    headless, with --snapshot or --screenshots: also at these\n"
         "                         machine times, separated by commas (t-001500ms.png)\n"
         "  --capture-dir DIR      where numbered screenshots go (default: the current\n"
         "                         directory); existing files are never overwritten\n"
         "  --record FILE.gif      record the run as an animated GIF at the machine's pace\n"
         "                         (the name must end in .gif)\n"
         "  --trace FILE           write a line for every interrupt call, port access and key\n"
         "                         the program takes (docs/trace.md); '-' for standard error\n"
         "  --aspect 4:3|square    the window's picture: a VGA monitor's 4:3 (default) or\n"
         "                         square pixels\n"
         "  --fullscreen           start the window in desktop fullscreen\n"
         "  --close-at-end         close the window when the program ends (by default it\n"
         "                         stays on the last screen until a key or a close)\n"
         "  --adapter vga|ega|none the display adapter that the graphics system detects\n"
         "  --no-graphics-driver   the graphics system's driver file is missing\n"
         "  --mouse                install a mouse driver in a headless run\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and exit\n"
         "\n"
         "Exit status: the program's own (0), 255 after Ctrl-Break or an interruption,\n"
         "1 when console output fails or a snapshot or recording cannot be written, 2 for\n"
         "a bad command line, 3 when the program waits for a key that the key script does\n"
         "not give.\n";
}

}  // namespace platform
