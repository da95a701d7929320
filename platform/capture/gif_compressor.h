// Makes a recording's frames on worker threads and hands them back in the order given, so
// that the file is the same whatever the number of threads. At most a bounded number of
// frames are in flight: a long recording holds no more memory than a short one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture/gif_frame.h"

namespace platform {

class GifCompressor {
 public:
  // `threads` workers (at least 1), with `in_flight` frames at most (0: twice as many as
  // threads).
  explicit GifCompressor(int threads, std::size_t in_flight = 0);
  GifCompressor(const GifCompressor&) = delete;
  GifCompressor& operator=(const GifCompressor&) = delete;
  // Stops the workers; frames not taken are dropped.
  ~GifCompressor();

  bool full() const;
  bool empty() const;
  // Queues a frame; the caller takes one first when full().
  void submit(std::unique_ptr<GifFrameJob> job);
  // The oldest frame's bytes into `out` and its job back for reuse, waiting for it when
  // `wait`; false when there is none, or it is not made yet and `wait` is false. Throws
  // what making it threw.
  bool take(GifFrameBytes& out, std::unique_ptr<GifFrameJob>& job, bool wait);

 private:
  struct Slot {
    std::unique_ptr<GifFrameJob> job;
    GifFrameBytes bytes;
    bool done = false;
    std::exception_ptr error;
  };
  void work();

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable frame_done_;
  std::deque<std::unique_ptr<Slot>> slots_;  // in order; the oldest first
  std::size_t next_unstarted_ = 0;           // in slots_
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace platform
