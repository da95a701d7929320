/*
 * Encodes frames on worker threads while one queue keeps them in submission order. submit appends
 * a slot, a worker claims the next unstarted one and encodes it unlocked, and take removes only
 * the front, once done. submit does not enforce the capacity, so callers check full first.
 */
#include "platform/capture/gif_compressor.h"

#include <utility>

namespace platform {

GifCompressor::GifCompressor(int threads, std::size_t in_flight)
    : capacity_(in_flight > 0 ? in_flight : 2 * static_cast<std::size_t>(threads < 1 ? 1 : threads)) {
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) workers_.emplace_back([this] { work(); });
}

GifCompressor::~GifCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool GifCompressor::full() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.size() >= capacity_;
}

bool GifCompressor::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.empty();
}

void GifCompressor::submit(std::unique_ptr<GifFrameJob> job) {
  auto slot = std::make_unique<Slot>();
  slot->job = std::move(job);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(std::move(slot));
  }
  work_ready_.notify_one();
}

bool GifCompressor::take(GifFrameBytes& out, std::unique_ptr<GifFrameJob>& job, bool wait) {
  std::unique_ptr<Slot> slot;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (slots_.empty()) return false;
    if (!slots_.front()->done) {
      if (!wait) return false;
      frame_done_.wait(lock, [this] { return slots_.front()->done; });
    }
    slot = std::move(slots_.front());
    slots_.pop_front();
    // The index counts from the front, so it drops with each removal; a done front was already
    // claimed, so it is at least 1 here.
    --next_unstarted_;
  }
  // The failed slot has already left the queue, so the next take goes on to the frame after it.
  if (slot->error) std::rethrow_exception(slot->error);
  out = std::move(slot->bytes);
  job = std::move(slot->job);
  return true;
}

void GifCompressor::work() {
  GifFrameWorkspace workspace;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || next_unstarted_ < slots_.size(); });
    if (stopping_) return;
    // The slot is on the heap and stays queued until done, so this reference holds while the lock
    // is released.
    Slot& slot = *slots_[next_unstarted_++];
    lock.unlock();
    try {
      EncodeGifFrame(*slot.job, workspace, slot.bytes);
    } catch (...) {
      slot.error = std::current_exception();
    }
    lock.lock();
    slot.done = true;
    frame_done_.notify_all();
  }
}

}  // namespace platform
