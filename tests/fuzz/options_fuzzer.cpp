// The host's command line: arbitrary words (separated by NUL bytes in the input) through
// the option parser, and the program's words through the joiner.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/run/options.h"

namespace {

// Long enough for every option with a value, many times over.
constexpr std::size_t kMaxInput = 1024;

std::vector<std::string> SplitWords(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<std::string> args = SplitWords(data, size);

  std::string error;
  const auto options = platform::ParseHostOptions(args, error);
  if (!options) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(error.empty());

  // The program's words are the arguments after the options, unchanged.
  const std::vector<std::string>& words = options->program_words;
  FUZZ_CHECK(words.size() <= args.size());
  const std::size_t first = args.size() - words.size();
  for (std::size_t i = 0; i < words.size(); ++i) FUZZ_CHECK(words[i] == args[first + i]);
  // Options end at "--" or at the first word that is not one.
  if (!words.empty()) {
    const std::string& word = words.front();
    const bool after_end_of_options = first > 0 && args[first - 1] == "--";
    const bool looks_like_option = word == "--" || (word.size() >= 3 && word.compare(0, 2, "--") == 0);
    FUZZ_CHECK(after_end_of_options || !looks_like_option);
  }

  // The joined line is every word with one blank between each two.
  const std::string line = platform::JoinCommandLine(words);
  std::size_t at = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      FUZZ_CHECK(at < line.size() && line[at] == ' ');
      ++at;
    }
    FUZZ_CHECK(line.compare(at, words[i].size(), words[i]) == 0);
    at += words[i].size();
  }
  FUZZ_CHECK(at == line.size());

  const std::string& speed = options->speed_name;
  FUZZ_CHECK(speed == "286" || speed == "386" || speed == "486" || speed == "max");
  return 0;
}
