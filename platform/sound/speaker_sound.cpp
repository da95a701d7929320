#include "platform/sound/speaker_sound.h"

#include <algorithm>

namespace platform {

namespace {

// A moment as a timer pulse and a part of it. Sample k begins at k * 596591 / 24000
// pulses and nanosecond t at t * 596591 / 500000000, so 1.5 * 10^9 parts a pulse place
// both exactly.
constexpr std::uint64_t kHalfClockHz = kTimerClockHz / 2;  // 596591
static_assert(kTimerClockHz == 2 * kHalfClockHz && kSampleRateHz == 48'000);
constexpr std::uint64_t kSampleDenominator = 24'000;  // 48000 / 2
constexpr std::uint64_t kNsDenominator = 500'000'000;  // 10^9 / 2
constexpr std::uint64_t kPartsPerPulse = 1'500'000'000;
constexpr std::uint64_t kPartsPerSample = kHalfClockHz * (kPartsPerPulse / kSampleDenominator);

struct Moment {
  std::uint64_t pulse = 0;
  std::uint64_t part = 0;  // 0 to kPartsPerPulse - 1
};

constexpr bool Before(const Moment& a, const Moment& b) {
  return a.pulse < b.pulse || (a.pulse == b.pulse && a.part < b.part);
}

constexpr Moment SampleStart(std::uint64_t k) {
  const std::uint64_t rest = k % kSampleDenominator * kHalfClockHz;
  return {k / kSampleDenominator * kHalfClockHz + rest / kSampleDenominator,
          rest % kSampleDenominator * (kPartsPerPulse / kSampleDenominator)};
}

constexpr Moment AtNs(std::uint64_t ns) {
  const std::uint64_t rest = ns % kNsDenominator * kHalfClockHz;
  return {ns / kNsDenominator * kHalfClockHz + rest / kNsDenominator,
          rest % kNsDenominator * (kPartsPerPulse / kNsDenominator)};
}

// How long the level is high from `a` to `b`, in parts, while `state` drives it. The
// timer's output changes only at pulses, so whole pulses count whole and the parts at
// either end count as the pulse they fall in.
std::uint64_t HighParts(const SpeakerState& state, const Moment& a, const Moment& b) {
  if (!state.data) return 0;
  const TimerChannel& channel = state.channel;
  std::uint64_t high = channel.high_clocks(a.pulse, b.pulse) * kPartsPerPulse;
  if (b.part != 0 && channel.output(b.pulse)) high += b.part;
  if (a.part != 0 && channel.output(a.pulse)) high -= a.part;
  return high;
}

}  // namespace

SpeakerSound::SpeakerSound(const SpeakerState& start, std::uint64_t first) : state_(start), next_(first) {}

void SpeakerSound::add_change(const SpeakerState& change) { changes_.push_back(change); }

void SpeakerSound::render(std::uint64_t until_ns, std::vector<std::int16_t>& out) {
  const std::uint64_t end = SamplesBy(until_ns);
  for (; next_ < end; ++next_) {
    Moment from = SampleStart(next_);
    const Moment to = SampleStart(next_ + 1);
    std::uint64_t high = 0;
    while (!changes_.empty()) {
      const Moment change = AtNs(changes_.front().since_ns);
      if (!Before(change, to)) break;
      if (Before(from, change)) {
        high += HighParts(state_, from, change);
        from = change;
      }
      state_ = changes_.front();
      changes_.pop_front();
    }
    high += HighParts(state_, from, to);
    out.push_back(filter(high));
  }
}

// The share of the sample that the level was high, scaled to kLevel, through a DC blocker:
// y[n] = x[n] - x[n-1] + (1 - 1/512) y[n-1], a high-pass at 15 Hz. In whole numbers, in
// 1/65536ths, so that every build gives the same samples; the division by 512 rounds
// toward 0, so a steady level leaves exactly 0.
std::int16_t SpeakerSound::filter(std::uint64_t high_parts) {
  constexpr std::int64_t kUnit = 65536;
  const std::uint64_t scaled = high_parts * static_cast<std::uint64_t>(kLevel);
  const auto input = static_cast<std::int64_t>(scaled / kPartsPerSample * kUnit +
                                               scaled % kPartsPerSample * kUnit / kPartsPerSample);
  output_ = input - last_input_ + output_ - output_ / 512;
  last_input_ = input;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(output_ / kUnit, -32768, 32767));
}

}  // namespace platform
