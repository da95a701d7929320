// One per run, as the frame bus is for pictures: it follows the machine's speaker, makes
// its sound into samples on machine time (speaker_sound.h) and hands the same samples to
// every audio output of the run (the window, the page, a WAV recording).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/sound/speaker_sound.h"

namespace platform {

// A place where the run's sound goes.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // The next `count` samples of the run, the first of them sample `first` (it plays at
  // first / 48000 s of machine time). Every sample comes once, in order.
  virtual void play(const std::int16_t* samples, std::size_t count, std::uint64_t first) = 0;
  // How far its sound must reach when the run ends at `run_end_ns`; an output that keeps the
  // length of a picture recording's may want more, or less.
  virtual std::uint64_t sound_until_ns(std::uint64_t run_end_ns) const { return run_end_ns; }
  // The run has ended: the samples given reach sound_until_ns() at least.
  virtual void end_sound(std::uint64_t /*until_ns*/) {}
};

class SoundBus {
 public:
  void add_output(SoundOutput& output) { outputs_.push_back(&output); }
  bool has_outputs() const { return !outputs_.empty(); }

  // Follows `machine`'s speaker from its time now, when there is an output to hear it.
  void start(Machine& machine);
  // The sound up to machine time `until_ns` (a retrace's, so that the outputs in real time
  // get it at the pace of the pictures), to every output.
  void update(Machine& machine, std::uint64_t until_ns);
  // The run has ended: the sound up to where each output wants it, then each output's end.
  // What an output throws is passed on, after every output has been told.
  void end(Machine& machine);

 private:
  void render_until(Machine& machine, std::uint64_t until_ns);

  std::vector<SoundOutput*> outputs_;
  SpeakerSound sound_;
  std::vector<SpeakerState> changes_;
  std::vector<std::int16_t> samples_;
};

}  // namespace platform
