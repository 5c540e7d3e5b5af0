// Reading file metadata ahead of the walk on another core.  The walker hands
// over the regular files of each listing chunk it reads; one worker thread
// runs fstatat on them, newest chunk first and from its end, while the walk
// takes the files from the front: the two meet in the middle, so no file is
// examined twice and the walk never waits for more than one system call.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vardlune_lite {

// The files of one listing chunk, and what is known of each.
class StatBatch {
 public:
  // `dir_fd` stays open as long as `holder` lives; names are NUL-terminated
  // in `arena`, which the batch keeps alive, since the worker may still be
  // reading one after the walk has moved on.
  StatBatch(std::shared_ptr<void> holder, int dir_fd, std::shared_ptr<const std::string> arena)
      : holder_(std::move(holder)), dir_fd_(dir_fd), arena_(std::move(arena)) {}

  // Before the batch is handed over: one more file, by its name's offset.
  void add(std::size_t name_offset) { names_.push_back(name_offset); }
  std::size_t size() const { return names_.size(); }
  void seal() { slots_ = std::make_unique<Slot[]>(names_.size()); }

  // The walk's side: the metadata of file `index`, taken from the worker when
  // it got there first, else read here.  0 or an errno value.
  int stat(std::size_t index, struct stat& out);

  // The worker's side: reads files from the end until it meets the walk.
  void fill_from_end();

  void abandon() { abandoned_.store(true, std::memory_order_relaxed); }

 private:
  enum : int { kFree, kWorker, kDone, kWalk };
  struct Slot {
    std::atomic<int> state{kFree};
    int error = 0;
    struct stat st {};
  };

  const char* name(std::size_t index) const { return arena_->data() + names_[index]; }

  std::shared_ptr<void> holder_;
  int dir_fd_;
  std::shared_ptr<const std::string> arena_;
  std::vector<std::size_t> names_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> abandoned_{false};
};

class StatAhead {
 public:
  StatAhead();
  ~StatAhead();
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  // The worker keeps only a weak reference until it starts on a batch, so a
  // batch the walk lets go of (with its directory descriptor) is gone at once.
  void submit(const std::shared_ptr<StatBatch>& batch);

 private:
  void run();

  // Batches not started yet, newest at the back; the oldest are dropped past
  // a few dozen (the walk then reads those files itself), so a worker that
  // falls behind holds little.
  static constexpr std::size_t kWindow = 64;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::weak_ptr<StatBatch>> pending_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vardlune_lite
