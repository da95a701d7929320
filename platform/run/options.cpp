#include "platform/run/options.h"

#include <string>
#include <string_view>

#include "platform/capture/file_suffix.h"
#include "platform/run/key_table.h"

namespace platform {

namespace {

const PaceProfile* FindSpeed(std::string_view name) {
  if (name == "286") return &kSpeed286;
  if (name == "386") return &kSpeed386;
  if (name == "486") return &kSpeed486;
  if (name == "max") return &kSpeedMax;
  return nullptr;
}

// Built in place: g++ 12 warns falsely (-Wrestrict) about "'" + std::string(text), whose
// rvalue operator+ inserts into the temporary.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

// "1500ms,3s" into `times`; false for an empty list or a comma with no time after it.
bool AddTimes(std::string_view text, std::vector<std::uint64_t>& times) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const auto time = ParseDuration(text.substr(0, comma));
    if (!time) return false;
    times.push_back(*time);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
  return false;
}

std::string NonEmpty(std::string_view value, const char* what, std::string& into) {
  if (value.empty()) return std::string("the ") + what + " name is empty";
  into = std::string(value);
  return {};
}

// Each --keys goes on where the one before ended: its first item's previous event is the
// other's last, so the scripts are read as one.
std::string ApplyKeys(HostOptions& options, std::string_view value) {
  std::string error;
  auto script = ParseKeyScript(value, error);
  if (!script) return error;
  if (script->keys.size() > kMaxScriptedKeys - options.keys.keys.size())
    return "the scripts ask for more than " + std::to_string(kMaxScriptedKeys) + " presses";
  options.key_script += (options.key_script.empty() ? "" : ",") + std::string(value);
  options.keys = *ParseKeyScript(options.key_script, error);
  return {};
}

std::string ApplyKeyGap(HostOptions& options, std::string_view value) {
  const auto gap = ParseDuration(value);
  if (!gap || *gap == 0) return "expected a time above 0 such as 250ms, not " + Quoted(value);
  options.key_gap_ns = *gap;
  return {};
}

std::string ApplyUntil(HostOptions& options, std::string_view value) {
  options.until_ns = ParseDuration(value);
  if (!options.until_ns) return "expected a machine time such as 10s or 1500ms (at most 1000000000s), not " + Quoted(value);
  return {};
}

std::string ApplySpeed(HostOptions& options, std::string_view value) {
  const PaceProfile* profile = FindSpeed(value);
  if (!profile) return "expected 286, 386, 486 or max, not " + Quoted(value);
  options.pace = *profile;
  options.speed_name = std::string(value);
  return {};
}

// A recording's file name, which must end in `suffix`.
std::string RecordingName(std::string_view value, std::string_view suffix, std::string& into) {
  if (value.empty()) return "the file name is empty";
  if (!EndsWithAnyCase(value, suffix)) return "the file name must end in " + std::string(suffix) + ", not " + Quoted(value);
  into = std::string(value);
  return {};
}

// The video files that --record makes, when the build has FFmpeg's libraries.
constexpr std::string_view kVideoSuffixes[] = {".mp4", ".webm", ".mkv"};
#if LUMARC_HAS_VIDEO
constexpr bool kVideoBuilt = true;
#else
constexpr bool kVideoBuilt = false;
#endif

}  // namespace

bool VideoRecordingName(std::string_view name) {
  for (std::string_view suffix : kVideoSuffixes)
    if (EndsWithAnyCase(name, suffix)) return true;
  return false;
}

namespace {

std::string ApplyRecord(HostOptions& options, std::string_view value) {
  for (std::string_view suffix : kVideoSuffixes) {
    if (value.empty() || !EndsWithAnyCase(value, suffix)) continue;
    if (!kVideoBuilt)
      return "this build records GIF files only: " + std::string(suffix) +
             " needs FFmpeg's libraries (libavcodec, libavformat, libavutil) when Lumarc is built";
    options.record_path = std::string(value);
    return {};
  }
  if (kVideoBuilt && !value.empty() && !EndsWithAnyCase(value, ".gif"))
    return "the file name must end in .gif, .mp4, .webm or .mkv, not " + Quoted(value);
  return RecordingName(value, ".gif", options.record_path);
}

std::string ApplySnapshotAt(HostOptions& options, std::string_view value) {
  std::vector<std::uint64_t> times;
  if (!AddTimes(value, times)) return "expected times such as 1500ms,3s";
  if (times.size() > kMaxSnapshotTimes - options.snapshot_at_ns.size())
    return "more than " + std::to_string(kMaxSnapshotTimes) + " snapshot times";
  options.snapshot_at_ns.insert(options.snapshot_at_ns.end(), times.begin(), times.end());
  return {};
}

std::string ApplyAspect(HostOptions& options, std::string_view value) {
  if (value != "4:3" && value != "square") return "expected 4:3 or square, not " + Quoted(value);
  options.square_pixels = value == "square";
  return {};
}

std::string ApplyAdapter(HostOptions& options, std::string_view value) {
  if (value == "vga") {
    options.adapter = Adapter::Vga;
  } else if (value == "ega") {
    options.adapter = Adapter::Ega;
  } else if (value == "none") {
    options.adapter = Adapter::None;
  } else {
    return "expected vga, ega or none, not " + Quoted(value);
  }
  return {};
}

constexpr std::string_view kSnapshotsOnPage = "snapshots are taken on the command line; on the page, use the screenshot button";

const std::vector<OptionSpec> kOptions = {
    {"headless", 0, "",
     "run without a window, on virtual time: pauses and drawing cost no real time; without\n"
     "--keys, a key is pressed at every wait. A run where no window can open plays headless\n"
     "in the same way",
     "", [](HostOptions& o, std::string_view) { o.headless = true; return std::string(); }},
    {"keys", 0, "SCRIPT",
     "scripted keys, separated by commas or blanks:\n"
     "  KEY          at the next key wait, or see --key-gap\n"
     "  KEY*N        N such presses, one after the other\n"
     "  KEY@TIME     at machine time TIME (1500ms, 2s)\n"
     "  KEY+TIME     TIME after the previous event\n"
     "  KEY.../HOLD  held down for HOLD (Right+1s/500ms)\n"
     "  auto         a key at every wait, 1 s after it began\n"
     "KEY is a letter, a digit, Enter, Esc, Space, Tab, Backspace, F1-F12, Up, Down, Left,\n"
     "Right, Home, End, PgUp, PgDn, Ins, Del or Ctrl-Break, or a modifier: Shift (the left\n"
     "one), RShift, Ctrl or Alt; held, a modifier sets its shift flag and the keys pressed\n"
     "meanwhile give their words with it (Shift@1s/2s a@1.5s types A). TIME and HOLD are at most\n"
     "1000000000s, and a script asks for 100000 presses at most in all. The previous event\n"
     "is the item before in the script (a key, a held key's press, a mouse event) at its\n"
     "machine time: the time the script gives it, or for an untimed key the time it was\n"
     "pressed; for the first item, the start. A held key goes down with its make code and its\n"
     "word, repeats both at the rate of the PC's keyboard after a reset (first 500 ms after it\n"
     "went down, then 10.9 times a second, for as long as no other key goes down after it)\n"
     "and ends with its break code. A\n"
     "key without a hold is typed: its word, with port 60h showing its break code. Mouse\n"
     "events, in screen pixels, install the mouse driver as --mouse does:\n"
     "  move@TIME:X,Y     the pointer to pixel (X, Y)\n"
     "  click@TIME:X,Y    a click of the left button there\n"
     "  press@TIME:X,Y    the left button pressed there\n"
     "  release@TIME:X,Y  and let go\n"
     "A click holds the button 100 ms. In a window the script runs on real time, and the\n"
     "keyboard is yours once it is used up",
     "", ApplyKeys},
    {"key-gap", 0, "TIME",
     "how long after the previous event an untimed key of --keys goes to a program that\n"
     "keeps reading the keyboard without waiting for a key (default 250ms). Keeps reading: it\n"
     "reads the keyboard (KeyWaiting, NextKey, interrupt 16h, port 60h) in every 50 ms slice\n"
     "of machine time counted from that event, the slice in which the gap ends included (a\n"
     "key due inside a slice without a read yet waits for the slice's end); after a slice\n"
     "without a read the gap counts anew from its end. A key wait takes the key at once all\n"
     "the same",
     "", ApplyKeyGap},
    {"until", 0, "TIME",
     "end the run at machine time TIME (10s, 1500ms), its files whole, with a line that says\n"
     "so and exit status 4; also in a window and on the page. Without it, a headless run in\n"
     "which 60 s of machine time pass after the script's last event with nothing due from it\n"
     "(it is used up, or the program never takes its next key) ends with status 3",
     "", ApplyUntil},
    {"speed", 0, "286|386|486|max",
     "the pace of the PC: drawing, BIOS calls and key polls take the time they took on such\n"
     "a machine (default 386); max runs at native speed, where only pauses take time",
     "", ApplySpeed},
    {"snapshot", 0, "DIR",
     "headless: save PNG snapshots into DIR, made when missing: wait-NN.png at each key\n"
     "wait, close.png before the graphics close and end.png at the end",
     kSnapshotsOnPage, [](HostOptions& o, std::string_view v) { return NonEmpty(v, "directory", o.snapshot_dir); }},
    {"screenshots", 0, "",
     "headless: take the snapshots at the same moments as numbered pairs in the capture\n"
     "directory instead, named as the window's screenshots are and never overwriting:\n"
     "NAME-0001.png (the 320x200 picture) and NAME-0001-4x3.png (the 1600x1200 view, as a\n"
     "VGA monitor showed it)",
     kSnapshotsOnPage, [](HostOptions& o, std::string_view) { o.snapshot_numbered = true; return std::string(); }},
    {"snapshot-at", 0, "TIMES",
     "headless, with --snapshot or --screenshots: also at these machine times, separated\n"
     "by commas (t-001500ms.png); 10000 times at most",
     kSnapshotsOnPage, ApplySnapshotAt},
    {"capture-dir", 0, "DIR",
     "where numbered screenshots go, from --screenshots or Ctrl+F5 in the window (default:\n"
     "the current directory); existing files are never overwritten",
     kSnapshotsOnPage, [](HostOptions& o, std::string_view v) { return NonEmpty(v, "directory", o.capture_dir); }},
// The page says what the command line does; it records nothing itself.
#if LUMARC_HAS_VIDEO || defined(__EMSCRIPTEN__)
    {"record", 0, "FILE",
     "record the run at the machine's pace, as the name's end says: .gif an animated GIF,\n"
     "a frame for each retrace that changed the screen; .mp4 H.264 video with AAC sound,\n"
     ".webm VP9 with Opus, .mkv lossless FFV1 with FLAC. The file appears whole when the\n"
     "run ends, also after an interruption",
#else
    {"record", 0, "FILE.gif",
     "record the run as an animated GIF at the machine's pace: a frame for each retrace that\n"
     "changed the screen. The name must end in .gif (this build has no video recording,\n"
     "which needs FFmpeg's libraries); the file appears whole when the run ends, also\n"
     "after an interruption",
#endif
     "recordings are made on the command line", ApplyRecord},
    {"record-audio", 0, "FILE.wav",
     "record the run's sound as a WAV file (16-bit mono, 48 kHz) at the machine's pace. The\n"
     "name must end in .wav; the file appears whole when the run ends, also after an\n"
     "interruption, and lasts as long as a --record recording of the same run",
     "recordings are made on the command line",
     [](HostOptions& o, std::string_view v) { return RecordingName(v, ".wav", o.record_audio_path); }},
    {"mute", 0, "", "start the window's and the page's sound muted (Ctrl+F8 toggles it); recordings never are",
     "", [](HostOptions& o, std::string_view) { o.mute = true; return std::string(); }},
    {"trace", 0, "FILE",
     "write a line for every interrupt call, port access and key the program takes\n"
     "(" LUMARC_DOC_DIR "/trace.md) into FILE, or to standard error for '-'",
     "the trace is written on the command line",
     [](HostOptions& o, std::string_view v) { return NonEmpty(v, "file", o.trace_path); }},
    {"trace-ticks", 0, "",
     "with --trace: also a line for every IRQ 0 of the timer, 18.2 a second unless the\n"
     "program speeds the timer up",
     "the trace is written on the command line",
     [](HostOptions& o, std::string_view) { o.trace_ticks = true; return std::string(); }},
    {"aspect", 0, "4:3|square", "the picture: a VGA monitor's 4:3 (default) or square pixels", "", ApplyAspect},
    {"fullscreen", 0, "", "start the window in desktop fullscreen",
     "a page cannot start in fullscreen; use the fullscreen button",
     [](HostOptions& o, std::string_view) { o.fullscreen = true; return std::string(); }},
    {"close-at-end", 0, "",
     "close the window when the program ends (by default it stays on the last screen, its\n"
     "title saying how the program ended, until a key or a close)",
     "", [](HostOptions& o, std::string_view) { o.close_at_end = true; return std::string(); }},
    {"adapter", 0, "vga|ega|none", "the display adapter that the graphics system detects (default vga)", "",
     ApplyAdapter},
    {"no-graphics-driver", 0, "", "the graphics system's driver file is missing", "",
     [](HostOptions& o, std::string_view) { o.graphics_driver_present = false; return std::string(); }},
    {"mouse", 0, "", "install a mouse driver in a headless run (a window and the page always have one)", "",
     [](HostOptions& o, std::string_view) { o.mouse = true; return std::string(); }},
    {"help", 'h', "", "show this help and exit", "",
     [](HostOptions& o, std::string_view) { o.help = true; return std::string(); }},
    {"version", 'V', "", "show the version and exit", "",
     [](HostOptions& o, std::string_view) { o.version = true; return std::string(); }},
};

const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

const OptionSpec* FindShort(char name) {
  for (const OptionSpec& option : kOptions)
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

// "-h, --help" or "--keys SCRIPT", as --help heads an option.
std::string Heading(const OptionSpec& option) {
  std::string heading;
  if (option.short_name != 0) heading = std::string("-") + option.short_name + ", ";
  heading += "--" + std::string(option.name);
  if (!option.value_name.empty()) heading += " " + std::string(option.value_name);
  return heading;
}

// The help of an option as paragraphs and list items: lines that begin with two blanks are
// items; the lines between them are joined into paragraphs.
struct HelpBlock {
  bool item = false;
  std::string text;
};
std::vector<HelpBlock> Blocks(std::string_view help) {
  std::vector<HelpBlock> blocks;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    const std::string_view line = help.substr(0, end);
    help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
    const bool item = line.substr(0, 2) == "  ";
    if (!item && !blocks.empty() && !blocks.back().item) {
      blocks.back().text += " ";
      blocks.back().text += line;
    } else {
      blocks.push_back({item, std::string(item ? line.substr(2) : line)});
    }
  }
  return blocks;
}

// `text` in lines of at most `width` characters, broken at blanks.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = text.find_first_not_of(' ', at);
    if (begin == std::string::npos) break;
    std::size_t end = text.find(' ', begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + begin, end - begin);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    at = end;
  }
  return lines;
}

// Text for roff: backslashes and hyphens escaped, and no line taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

const std::vector<OptionSpec>& HostOptionTable() { return kOptions; }

std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error,
                                            OptionSource source) {
  HostOptions options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    const OptionSpec* option = nullptr;
    std::string name;
    std::optional<std::string> value;
    if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
      option = FindShort(arg[1]);
      if (!option) break;  // a program's word such as "/b" or "-x"
      name = "--" + std::string(option->name);
    } else {
      if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) break;  // the program's first word
      name = arg;
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      option = FindLong(std::string_view(name).substr(2));
      if (!option) {
        error = "unrecognized option " + Quoted(arg);
        return std::nullopt;
      }
    }
    if (source == OptionSource::Page && !option->not_on_page.empty()) {
      error = std::string(option->not_on_page);
      return std::nullopt;
    }
    if (option->value_name.empty()) {
      if (value) {
        error = "option " + Quoted(name) + " doesn't allow an argument";
        return std::nullopt;
      }
    } else if (!value) {
      // The address gives each parameter its own value: a bare name never takes the next.
      if (source == OptionSource::Page || i + 1 >= args.size()) {
        error = "option " + Quoted(name) + " requires an argument";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (std::string problem = option->apply(options, value.value_or(std::string())); !problem.empty()) {
      error = name + ": " + problem;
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
  if (options.trace_ticks && options.trace_path.empty()) {
    error = "--trace-ticks: say where the trace goes with --trace FILE";
    return std::nullopt;
  }
  return options;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A parameter's name or value as the address encodes it: %XX escapes and '+' for a blank.
std::optional<std::string> DecodeAddressPart(std::string_view text, std::string& error) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        error = "the address has a malformed escape in " + Quoted(text);
        return std::nullopt;
      }
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') {
      // No option takes it, and a C string would end at it.
      error = "the address holds a NUL byte (%00) in " + Quoted(text);
      return std::nullopt;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::optional<PageAddress> ParsePageAddress(std::string_view query, std::string& error) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  PageAddress address;
  std::vector<std::string> options;
  std::vector<std::string> program_words;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    const auto name = DecodeAddressPart(part.substr(0, eq), error);
    if (!name) return std::nullopt;
    std::optional<std::string> value;
    if (eq != std::string_view::npos) {
      value = DecodeAddressPart(part.substr(eq + 1), error);
      if (!value) return std::nullopt;
    }
    if (*name == "program") {
      address.program = value.value_or(std::string());
    } else if (*name == "args") {
      // The last "args" holds the program's words, as the last of any option wins.
      program_words.clear();
      const std::string& words = value.value_or(std::string());
      std::size_t at = 0;
      while (at < words.size()) {
        const std::size_t begin = words.find_first_not_of(" \t\n", at);
        if (begin == std::string::npos) break;
        const std::size_t end = words.find_first_of(" \t\n", begin);
        program_words.push_back(words.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        at = end == std::string::npos ? words.size() : end;
      }
    } else {
      options.push_back("--" + *name + (value ? "=" + *value : std::string()));
    }
  }
  address.words = std::move(options);
  address.words.push_back("--");
  address.words.insert(address.words.end(), program_words.begin(), program_words.end());
  return address;
}

bool IsHostOption(std::string_view word) {
  if (word.size() == 2 && word[0] == '-') return FindShort(word[1]) != nullptr;
  if (word.size() < 3 || word.substr(0, 2) != "--") return false;
  const std::string_view name = word.substr(2);
  return FindLong(name.substr(0, name.find('='))) != nullptr;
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

SessionSettings SessionSettingsOf(const HostOptions& options) {
  SessionSettings settings;
  settings.machine = MachineConfigOf(options);
  settings.keys = options.keys;
  settings.key_gap_ns = options.key_gap_ns;
  settings.until_ns = options.until_ns;
  settings.muted = options.mute;
  return settings;
}

std::string HostOptionsHelp() {
  constexpr std::size_t kTextColumn = 25;
  constexpr std::size_t kWidth = 79;
  std::string help = "Host options (before the program's own words; '--' ends them):\n";
  for (const OptionSpec& option : kOptions) {
    std::string line = "  " + Heading(option);
    // The text begins beside the heading when there is room, else on the next line.
    if (line.size() + 1 >= kTextColumn) {
      help += line + "\n";
      line.clear();
    }
    for (const HelpBlock& block : Blocks(option.help)) {
      // Items keep their columns; they are written short enough to fit.
      const std::size_t indent = kTextColumn + (block.item ? 2 : 0);
      const std::vector<std::string> lines =
          block.item ? std::vector<std::string>{block.text} : Wrapped(block.text, kWidth - indent);
      for (const std::string& text : lines) {
        line.resize(indent, ' ');
        help += line + text + "\n";
        line.clear();
      }
    }
  }
  help +=
      "\n"
      "Exit status: the program's own (0), 255 after Ctrl-Break or an interruption,\n"
      "1 when console output fails or a snapshot or recording cannot be written, 2 for\n"
      "a bad command line, 3 when the program waits for a key that the key script does\n"
      "not give or a headless run has had nothing from its script for 60 s of machine\n"
      "time, 4 when --until ended the run.\n"
      "\n"
      "Documentation, installed in " LUMARC_DOC_DIR ":\n"
      "  README.md, programming.md (writing programs with Lumarc), pace.md, trace.md,\n"
      "  recording.md, web.md and html/index.html (the API reference); and the man\n"
      "  pages demo(1), palview(1) and lumarc(3).\n";
  return help;
}

std::string UsageText(const ProgramInfo& info) {
  const std::string words = info.usage_words.empty() ? "" : " " + info.usage_words;
  return "Usage: " + info.name + " [HOST OPTION]... [--]" + words + "\n" + info.summary + "\n\n" +
         HostOptionsHelp() + "\n" + HotkeysHelp();
}

std::string VersionText(const ProgramInfo& info) { return info.name + " (Lumarc) " LUMARC_VERSION "\n"; }

std::string HostOptionsRoff() {
  std::string roff =
      ".SH HOST OPTIONS\n"
      "Host options come before the program's own words; the first word that is not one, or\n"
      ".BR \\-\\- ,\n"
      "ends them, and the rest is the PC's command line.\n"
      "A host option written after the program's words is still passed to the program, with a\n"
      "warning on standard error.\n"
      "Values go in the next word or after an equals sign\n"
      ".RB ( \\-\\-speed=max ).\n"
      "The web page takes the same options in its address (see the page's documentation).\n";
  for (const OptionSpec& option : kOptions) {
    roff += ".TP\n";
    std::string names;
    if (option.short_name != 0) names = std::string("\\-") + option.short_name + ", ";
    names += "\\-\\-" + Roff(option.name);
    if (option.value_name.empty())
      roff += ".B " + names + "\n";
    else
      roff += ".BI " + names + " \" " + Roff(option.value_name) + "\"\n";
    // Items keep their columns (no filling), two blanks in; paragraphs are filled.
    bool in_list = false;
    std::string last;
    for (const HelpBlock& block : Blocks(option.help)) {
      if (block.item && !in_list) roff += ".nf\n";
      if (!block.item && in_list) roff += ".fi\n";
      in_list = block.item;
      last = Roff(block.text);
      roff += (block.item ? "\\ \\ " : "") + last + "\n";
    }
    if (in_list) roff += ".fi\n";
    if (!in_list && !last.empty() && last.back() != '.') roff.insert(roff.size() - 1, ".");
    if (!option.not_on_page.empty()) roff += "Not on the web page.\n";
  }
  return roff;
}

}  // namespace platform
