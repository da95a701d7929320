// A call of the library or the run-time where no machine runs (before RunProgram, after
// it, in a program's static set-up) ends the process with a message and status 1, never
// with a signal: through the run-time's entry points, and through the inline direct path,
// whose first charge reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lumarc/ext/extension.h"
#include "lumarc/lumarc.h"
#include "platform/pc/machine.h"
#include "platform/runtime.h"

namespace {

TEST(NoMachine, EveryKindOfCallEndsWithAMessageAndStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(platform::CurrentMachineOrNull(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Plot", [] { lumarc::Plot(10, 10, 15); }},
      {"ReadPixel", [] {
         platform::Word pixel = 0;
         lumarc::ReadPixel(10, 10, pixel);
       }},
      {"HLine", [] { lumarc::HLine(0, 0, 100, 15); }},
      {"VLine", [] { lumarc::VLine(0, 0, 100, 15); }},
      {"FillBox", [] { lumarc::FillBox(0, 0, 100, 100, 15); }},
      {"DrawText", [] { lumarc::DrawText(0, 0, 15, "Lumarc"); }},
      {"SetMode13", [] { lumarc::SetMode13(); }},
      {"KeyWaiting", [] { platform::KeyWaiting(); }},
      {"WaitMs", [] { platform::WaitMs(10); }},
      {"EndProgram", [] { platform::EndProgram(0); }},
      {"StartGraphicsProgram", [] { lumarc::StartGraphicsProgram(); }},
      {"FillRect on the screen", [] { lumarc::FillRect(lumarc::kScreen, 0, 0, 10, 10, 1); }},
      {"DrawLine on the screen", [] { lumarc::DrawLine(lumarc::kScreen, 0, 0, 10, 10, 1); }},
      {"BlitBuffer", [] {
         static const lumarc::Buffer buffer;
         lumarc::BlitBuffer(buffer);
       }},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), "where no machine runs.*platform::RunProgram") << c.name;
}

}  // namespace
