/// @file
/// What direct access to video memory reads and writes on every run of writes: the
/// current machine keeps these fields here, so that the pixel layer's calls in runtime.h
/// stay inline without seeing the machine. Nothing but the machine and runtime.h uses it.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform::detail {

struct DirectAccess {
  Byte* window = nullptr;              // the 64 KiB at A000h
  std::uint64_t now_ns = 0;            // the machine's clock
  std::uint64_t next_event_ns = 0;     // when the clock must stop for a retrace or a front end
  std::uint64_t write_ns = 0;          // the pace's charge for one byte written directly
  std::uint64_t read_ns = 0;           // and for one byte read
  std::uint64_t block_write_ns = 0;    // and for one byte of a block move or store
  std::uint64_t screen_changes = 0;    // counts what may have changed the screen
  int poll_streak = 0;                 // empty keyboard polls in a row; drawing ends a wait
};

// The current machine's. When none runs, a stand-in's whose next event is always due, so
// that the first charge reaches ServiceDueEvents, which ends the process with a message;
// the writes before it land in a window of its own.
extern DirectAccess* current_direct_access;

// Handles what falls due now that the clock has reached next_event_ns: retraces, the
// front end's times, a stop.
void ServiceDueEvents();

}  // namespace platform::detail
