#include "scan/stat_ahead.h"

#include <fcntl.h>

#include <cerrno>

namespace vardlune_lite {

namespace {

// A listing read ahead holds at most this many entries: a larger folder is
// left to the walk, which reads it in chunks.
constexpr std::size_t kMaxAheadEntries = 4096;
// Listings read ahead and not yet taken by the walk hold at most about this
// much; past it the worker leaves folders to the walk.
constexpr std::size_t kAheadBudgetBytes = 2 * 1024 * 1024;

}  // namespace

PreStat read_prestat(int dir_fd, const char* name) {
  struct stat st;
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return PreStat{errno, 0, 0};
  return PreStat{0, st.st_mode, st.st_size};
}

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

void StatBatch::run() {
  for (std::size_t i = names_.size(); i-- > 0;) {
    if (abandoned_.load(std::memory_order_relaxed)) return;
    Slot& slot = slots_[i];
    int state = kFree;
    if (!slot.state.compare_exchange_strong(state, kWorker, std::memory_order_acq_rel)) return;  // met the walk
    slot.error = ::fstatat(dir_fd_, name(i), &slot.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    slot.state.store(kDone, std::memory_order_release);
  }
}

DirBatch::~DirBatch() {
  if (!slots_) return;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) == kDone) {
      budget_->fetch_sub(slots_[i].listing.bytes, std::memory_order_relaxed);
    }
  }
}

std::optional<ReadAheadListing> DirBatch::take(std::size_t index) {
  Slot& slot = slots_[index];
  for (;;) {
    int state = kFree;
    if (slot.state.compare_exchange_strong(state, kWalk, std::memory_order_acq_rel)) return std::nullopt;
    if (state == kDone) {
      slot.state.store(kWalk, std::memory_order_relaxed);
      budget_->fetch_sub(slot.listing.bytes, std::memory_order_relaxed);
      return std::move(slot.listing);
    }
    if (state == kWalk) return std::nullopt;
    std::this_thread::yield();  // being read: one folder of bounded size
  }
}

void DirBatch::abandon_and_wait() {
  // Either the worker sees the flag before it starts, or this sees it running.
  abandoned_.store(true);
  while (running_.load()) std::this_thread::yield();
}

void DirBatch::run() {
  running_.store(true);
  for (std::size_t i = names_.size(); i-- > 0;) {
    if (abandoned_.load() || budget_->load(std::memory_order_relaxed) > kAheadBudgetBytes) break;
    Slot& slot = slots_[i];
    int state = kFree;
    if (!slot.state.compare_exchange_strong(state, kWorker, std::memory_order_acq_rel)) break;  // met the walk
    ReadAheadListing listing;
    if (!read(i, listing)) {
      slot.state.store(kFree, std::memory_order_release);  // the walk reads it
      break;
    }
    budget_->fetch_add(listing.bytes, std::memory_order_relaxed);
    slot.listing = std::move(listing);
    slot.state.store(kDone, std::memory_order_release);
  }
  running_.store(false);
}

// False when the folder is left to the walk: too large, abandoned, or out of
// descriptors here.
bool DirBatch::read(std::size_t index, ReadAheadListing& out) {
  auto reader = open_dir_reader(dir_fd_, name(index), false, reader_);
  if (!reader) {
    const int error = reader.error();
    if (error == EMFILE || error == ENFILE || error == ENOMEM) return false;
    out.open_error = error;
    out.bytes = sizeof(ReadAheadListing);
    return true;
  }
  const int fd = (*reader)->fd();
  std::string name_text;
  std::size_t count = 0;
  std::size_t bytes = sizeof(ReadAheadListing);
  for (;;) {
    if (abandoned_.load(std::memory_order_relaxed)) return false;
    const auto entry = (*reader)->next();
    if (!entry) {
      out.list_error = entry.error();
      break;
    }
    if (entry->name.empty()) break;
    if (++count > kMaxAheadEntries) return false;
    out.entries.push(*entry);
    bytes += entry->name.size() + 2;
    if (entry->type == EntryType::Regular) {
      name_text.assign(entry->name);
      out.prestats.push_back(read_prestat(fd, name_text.c_str()));
      bytes += sizeof(PreStat);
    }
  }
  out.bytes = bytes;
  return true;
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

void StatAhead::submit(const std::shared_ptr<AheadJob>& batch) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(batch);
    if (pending_.size() > kWindow) pending_.pop_front();
    pending_count_.store(pending_.size(), std::memory_order_relaxed);
    wake = sleeping_;
  }
  if (wake) wake_.notify_one();
}

void StatAhead::run() {
  // Batches come every few dozen microseconds while the walk is busy, and a
  // sleep and wakeup cost about as much as a small batch: wait briefly
  // before sleeping.
  constexpr int kSpins = 200;
  for (;;) {
    for (int i = 0; i < kSpins && pending_count_.load(std::memory_order_relaxed) == 0; ++i) std::this_thread::yield();
    std::shared_ptr<AheadJob> batch;
    {
      std::unique_lock lock(mutex_);
      sleeping_ = true;
      wake_.wait(lock, [&] { return closing_ || !pending_.empty(); });
      sleeping_ = false;
      if (closing_) return;
      batch = pending_.back().lock();
      pending_.pop_back();
      pending_count_.store(pending_.size(), std::memory_order_relaxed);
    }
    if (batch) batch->run();
  }
}

}  // namespace vardlune_lite
