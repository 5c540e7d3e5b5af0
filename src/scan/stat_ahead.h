// Reading ahead of the walk on another core.  The walker hands over the
// regular files of each listing chunk it reads (a StatBatch), and the
// subdirectories of the chunk it will walk into (a DirBatch).  One worker
// thread takes the newest batch first and works on it from its end, while
// the walk takes the items from the front: the two meet in the middle, so
// nothing is read twice and the walk never waits for more than one item.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dir_reader.h"
#include "scan/buffered_listing.h"

namespace vardlune_lite {

// What the scan needs of a file's metadata, kept for files examined before
// the walk reaches them.
struct PreStat {
  int error = 0;
  mode_t mode = 0;
  off_t size = 0;
};

PreStat read_prestat(int dir_fd, const char* name);

// One batch of work the worker takes in turn.
class AheadJob {
 public:
  virtual ~AheadJob() = default;
  virtual void run() = 0;  // the worker's side
};

// The files of one listing chunk, and what is known of each.
class StatBatch : public AheadJob {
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
  void run() override;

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

// A subdirectory's whole listing, read before the walk entered it.
struct ReadAheadListing {
  BufferedListing entries;
  std::vector<PreStat> prestats;  // of its regular files, in listing order
  int open_error = 0;             // it could not be opened
  int list_error = 0;             // the listing failed after `entries`
  std::size_t bytes = 0;          // what it holds, charged to the shared budget
};

// The subdirectories of one listing chunk that the walk will enter.  The
// worker reads each one's listing, and its files' metadata, whole; one too
// large, or one met once the budget of listings read ahead is spent, is left
// to the walk.
class DirBatch : public AheadJob {
 public:
  DirBatch(std::shared_ptr<void> holder, int dir_fd, std::shared_ptr<const std::string> arena, DirReaderKind reader,
           std::shared_ptr<std::atomic<std::size_t>> budget)
      : holder_(std::move(holder)), dir_fd_(dir_fd), arena_(std::move(arena)), reader_(reader),
        budget_(std::move(budget)) {}
  ~DirBatch() override;

  void add(std::size_t name_offset) { names_.push_back(name_offset); }
  std::size_t size() const { return names_.size(); }
  void seal() { slots_ = std::make_unique<Slot[]>(names_.size()); }

  // The walk's side: the listing of subdirectory `index` when the worker has
  // read it (waiting while it is being read), or nothing: read it here.
  std::optional<ReadAheadListing> take(std::size_t index);

  void run() override;

  // Stops the worker at its next entry and waits until it has left the
  // batch, so the directory it reads through can be closed for good.
  void abandon_and_wait();

 private:
  enum : int { kFree, kWorker, kDone, kWalk };
  struct Slot {
    std::atomic<int> state{kFree};
    ReadAheadListing listing;
  };

  const char* name(std::size_t index) const { return arena_->data() + names_[index]; }
  bool read(std::size_t index, ReadAheadListing& out);

  std::shared_ptr<void> holder_;
  int dir_fd_;
  std::shared_ptr<const std::string> arena_;
  DirReaderKind reader_;
  std::shared_ptr<std::atomic<std::size_t>> budget_;
  std::vector<std::size_t> names_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> running_{false};
};

class StatAhead {
 public:
  StatAhead();
  ~StatAhead();
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  // The worker keeps only a weak reference until it starts on a batch, so a
  // batch the walk lets go of (with its directory descriptor) is gone at once.
  void submit(const std::shared_ptr<AheadJob>& batch);

 private:
  void run();

  // Batches not started yet, newest at the back; the oldest are dropped past
  // a few dozen (the walk then reads those itself), so a worker that falls
  // behind holds little.
  static constexpr std::size_t kWindow = 64;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::weak_ptr<AheadJob>> pending_;
  std::atomic<std::size_t> pending_count_{0};  // pending_.size(), read without the lock
  bool sleeping_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vardlune_lite
