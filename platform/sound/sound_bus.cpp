/*
 * Turns the speaker's changes into samples and hands the same block to the outputs. start fixes
 * the sample number where rendering begins, so it comes before update and end. Both go through
 * render_until, which resumes where the last call stopped.
 */
#include "platform/sound/sound_bus.h"

#include <algorithm>
#include <exception>

namespace platform {

void SoundBus::start(Machine& machine) {
  machine.listen_to_speaker(has_outputs());
  sound_ = SpeakerSound(machine.speaker(), SamplesBy(machine.now_ns()));
}

void SoundBus::render_until(Machine& machine, std::uint64_t until_ns) {
  if (outputs_.empty()) return;
  changes_.clear();
  machine.take_speaker_changes(changes_);
  for (const SpeakerState& change : changes_) sound_.add_change(change);
  // Read before render advances it: rendering from 0 to 16,666,667 ns gives samples 0 to 799, then
  // 800 comes first.
  const std::uint64_t first = sound_.next_sample();
  samples_.clear();
  sound_.render(until_ns, samples_);
  if (samples_.empty()) return;
  for (SoundOutput* output : outputs_) output->play(samples_.data(), samples_.size(), first);
}

void SoundBus::update(Machine& machine, std::uint64_t until_ns) { render_until(machine, until_ns); }

void SoundBus::end(Machine& machine) {
  const std::uint64_t run_end_ns = machine.now_ns();
  std::uint64_t until_ns = run_end_ns;
  for (const SoundOutput* output : outputs_) until_ns = std::max(until_ns, output->sound_until_ns(run_end_ns));
  // The furthest output decides, so one that wants less also gets samples past its own mark.
  render_until(machine, until_ns);
  std::exception_ptr failure;
  for (SoundOutput* output : outputs_) {
    try {
      output->end_sound(output->sound_until_ns(run_end_ns));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  machine.listen_to_speaker(false);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
