#include "platform/run/real_time_pacer.h"

#include <gtest/gtest.h>

namespace {

using platform::RealTimePacer;

constexpr std::int64_t kMs = 1'000'000;

// Each step: machine time reached, the wall clock then, and when that machine time is due.
struct Step {
  std::uint64_t machine_ns;
  std::int64_t wall_ns;
  std::int64_t due_ns;
};

void ExpectDue(RealTimePacer& pacer, std::initializer_list<Step> steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "machine " << s.machine_ns / kMs << " ms at wall " << s.wall_ns / kMs);
    EXPECT_EQ(pacer.due_wall_ns(s.machine_ns, s.wall_ns), s.due_ns);
  }
}

TEST(RealTimePacer, MachineTimeFallsDueAtTheSameDistanceOnTheWallClock) {
  RealTimePacer pacer;
  pacer.restart(0, 1000 * kMs);
  ExpectDue(pacer, {
                 {14 * kMs, 1000 * kMs, 1014 * kMs},    // ahead: sleep 14 ms
                 {28 * kMs, 1020 * kMs, 1028 * kMs},    // ahead by 8 ms
                 {42 * kMs, 1060 * kMs, 1042 * kMs},    // behind by 18 ms: due already, catches up
                 {2242 * kMs, 1060 * kMs, 3242 * kMs},  // a long pause, taken in full
             });
}

TEST(RealTimePacer, FarBehindGoesOnFromNowInsteadOfRacing) {
  RealTimePacer pacer;
  pacer.restart(0, 0);
  ExpectDue(pacer, {
                 {100 * kMs, 200 * kMs, 100 * kMs},  // behind by exactly the lag allowed: still paired
                 {110 * kMs, 400 * kMs, 400 * kMs},  // behind by 290 ms: paired anew at now
                 {124 * kMs, 401 * kMs, 414 * kMs},  // and in step from there
             });
}

TEST(RealTimePacer, RestartPairsTheMachineWithTheWallClockAnew) {
  // As after a pause or a fast-forward: what the machine did meanwhile is not slept off.
  RealTimePacer pacer;
  pacer.restart(0, 0);
  ExpectDue(pacer, {{14 * kMs, 0, 14 * kMs}});
  pacer.restart(5000 * kMs, 20 * kMs);
  ExpectDue(pacer, {{5000 * kMs, 20 * kMs, 20 * kMs}, {5014 * kMs, 21 * kMs, 34 * kMs}});
}

}  // namespace
