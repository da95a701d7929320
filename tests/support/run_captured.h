// Runs a program under the host as its main would, for tests that look at what it says.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_program.h"

namespace testing_support {

// Runs `program` with the command line `words` (its name first); its standard error goes
// to `errors`. With `drop_output`, its standard output is captured and dropped.
inline int RunCaptured(const platform::ProgramInfo& info, std::vector<std::string> words, void (*program)(),
                       std::string& errors, bool drop_output = false) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (drop_output) ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = platform::RunProgram(info, static_cast<int>(words.size()), argv.data(), program);
  if (drop_output) ::testing::internal::GetCapturedStdout();
  errors = ::testing::internal::GetCapturedStderr();
  return code;
}

}  // namespace testing_support
