#include "scan/stat_ahead.h"

#include <fcntl.h>

#include <cerrno>

namespace vardlune_lite {

int StatBatch::stat(std::size_t index, struct stat& out) {
  Slot& slot = slots_[index];
  int state = kFree;
  if (slot.state.compare_exchange_strong(state, kWalk, std::memory_order_acq_rel)) {
    return ::fstatat(dir_fd_, name(index), &out, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  }
  // The worker has it, or is reading it right now (one system call).
  while (state == kWorker) {
    std::this_thread::yield();
    state = slot.state.load(std::memory_order_acquire);
  }
  out = slot.st;
  return slot.error;
}

void StatBatch::fill_from_end() {
  for (std::size_t i = names_.size(); i-- > 0;) {
    if (abandoned_.load(std::memory_order_relaxed)) return;
    Slot& slot = slots_[i];
    int state = kFree;
    if (!slot.state.compare_exchange_strong(state, kWorker, std::memory_order_acq_rel)) return;  // met the walk
    slot.error = ::fstatat(dir_fd_, name(i), &slot.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    slot.state.store(kDone, std::memory_order_release);
  }
}

StatAhead::StatAhead() : thread_([this] { run(); }) {}

StatAhead::~StatAhead() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StatAhead::submit(const std::shared_ptr<StatBatch>& batch) {
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(batch);
    if (pending_.size() > kWindow) pending_.pop_front();
  }
  wake_.notify_one();
}

void StatAhead::run() {
  for (;;) {
    std::shared_ptr<StatBatch> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !pending_.empty(); });
      if (closing_) return;
      batch = pending_.back().lock();
      pending_.pop_back();
    }
    if (batch) batch->fill_from_end();
  }
}

}  // namespace vardlune_lite
