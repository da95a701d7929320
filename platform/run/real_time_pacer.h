// Keeps the machine's clock in step with the wall clock for a real-time host. Machine time
// t falls due at wall time start_wall + (t - start_machine). A machine that has fallen far
// behind (drawing that costs more than real time) goes on from where it is instead of
// racing to catch up; a pause or a fast-forward restarts the pairing.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// The wall clock that real-time hosts pace against, in nanoseconds.
inline std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class RealTimePacer {
 public:
  // How far the machine may lag before the pairing restarts at its present time.
  static constexpr std::int64_t kMaxLagNs = 100'000'000;

  // Machine time `machine_ns` is due at wall time `wall_ns`.
  void restart(std::uint64_t machine_ns, std::int64_t wall_ns) {
    start_machine_ns_ = machine_ns;
    start_wall_ns_ = wall_ns;
  }

  // The wall time at which machine time `machine_ns` is due, the wall clock reading
  // `wall_now_ns`: the host sleeps until then. Machine time never runs backwards.
  std::int64_t due_wall_ns(std::uint64_t machine_ns, std::int64_t wall_now_ns) {
    std::int64_t due = start_wall_ns_ + static_cast<std::int64_t>(machine_ns - start_machine_ns_);
    if (due < wall_now_ns - kMaxLagNs) {
      restart(machine_ns, wall_now_ns);
      due = wall_now_ns;
    }
    return due;
  }

 private:
  std::uint64_t start_machine_ns_ = 0;
  std::int64_t start_wall_ns_ = 0;
};

}  // namespace platform
