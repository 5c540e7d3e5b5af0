// The worker's side of reading ahead, for scan/read_ahead.cc alone: the
// batches it takes in turn, the state it shares with the walk, and the
// thread itself.  The walker sees none of it (scan/read_ahead.h).
//
// The walk hands over the regular files of each listing chunk it reads (a
// FileBatch), and the subfolders of the chunk it will walk into (a
// FolderBatch), whose whole subtrees the worker may read.  One worker thread
// takes the newest batch first and works on it from its end, while the walk
// takes the items from the front: the two meet in the middle, so nothing is
// read twice and the walk never waits for more than one folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dir_reader.h"
#include "platform/worker_thread.h"
#include "scan/read_ahead.h"

namespace vardlune_lite {

// One batch of work the worker takes in turn.
class AheadJob {
 public:
  virtual ~AheadJob() = default;
  virtual void run() = 0;  // the worker's side
};

// Items of one directory, each claimed by exactly one thread: the worker
// from the end, the walk from the front.  An item's payload belongs to its
// claimant until the claimant marks it done; after that only the walk
// touches it.
template <class Payload>
class ClaimedItems : public AheadJob {
 public:
  // `dir_fd` stays open as long as `holder` lives; names are NUL-terminated
  // in `arena`, which the batch keeps alive, since the worker may still be
  // reading one after the walk has moved on.
  ClaimedItems(std::shared_ptr<void> holder, int dir_fd, std::shared_ptr<const std::string> arena)
      : holder_(std::move(holder)), dir_fd_(dir_fd), arena_(std::move(arena)) {}

  // Before the batch is handed over: one more item, by its name's offset.
  void reserve(std::size_t count) { names_.reserve(count); }
  void add(std::size_t name_offset) { names_.push_back(name_offset); }
  std::size_t size() const { return names_.size(); }
  void seal() { slots_ = std::make_unique<Slot[]>(names_.size()); }

 protected:
  enum : int { kFree, kWorker, kDone, kWalk };
  struct Slot {
    std::atomic<int> state{kFree};
    Payload value{};
  };
  // What the walk found when it came for an item.
  enum class Found { Free, Done, Taken };

  const char* name(std::size_t index) const { return arena_->data() + names_[index]; }
  Payload& value(std::size_t index) { return slots_[index].value; }

  // The walk's claim on item `index`: Free when it is now the walk's to
  // read, Done when the worker's result is there, Taken when the walk has
  // had it already.  Waits while the worker is at it (one item of bounded
  // size).
  Found claim_for_walk(std::size_t index) {
    Slot& slot = slots_[index];
    for (;;) {
      int state = kFree;
      if (slot.state.compare_exchange_strong(state, kWalk, std::memory_order_acq_rel)) return Found::Free;
      if (state == kDone) return Found::Done;
      if (state == kWalk) return Found::Taken;
      std::this_thread::yield();
    }
  }
  // After the walk took the worker's result: it is the walk's alone.
  void mark_taken(std::size_t index) { slots_[index].state.store(kWalk, std::memory_order_relaxed); }
  // The walk read item `index` itself and keeps the result in it.
  void mark_read_by_walk(std::size_t index) { slots_[index].state.store(kDone, std::memory_order_release); }

  // The worker's claim on item `index`; false when the walk has it (the two
  // have met).
  bool claim_for_worker(std::size_t index) {
    int state = kFree;
    return slots_[index].state.compare_exchange_strong(state, kWorker, std::memory_order_acq_rel);
  }
  void finish(std::size_t index) { slots_[index].state.store(kDone, std::memory_order_release); }
  // The worker gives item `index` back unread: the walk reads it.
  void give_back(std::size_t index) { slots_[index].state.store(kFree, std::memory_order_release); }
  bool done(std::size_t index) const { return slots_[index].state.load(std::memory_order_acquire) == kDone; }

  // FileBatch: constant after construction.  FolderBatch: guarded by its
  // start_mutex_ once the batch is handed over.
  std::shared_ptr<void> holder_;
  // Constant after construction.
  const int dir_fd_;
  const std::shared_ptr<const std::string> arena_;
  // Constant once sealed (the walk fills it before handing the batch over).
  std::vector<std::size_t> names_;
  // Claimed slot by slot through their states.
  std::unique_ptr<Slot[]> slots_;
  // Set by the walk, read by the worker (FolderBatch: written under its
  // start_mutex_ where it must not race the start).
  std::atomic<bool> abandoned_{false};
};

struct FileResult {
  int error = 0;
  struct stat st {};
};

// The regular files of one listing chunk, and what is known of each.
class FileBatch : public ClaimedItems<FileResult> {
 public:
  using ClaimedItems::ClaimedItems;

  // The walk's side: the metadata of file `index`, taken from the worker
  // when it got there first, else read here.  0 or an errno value; the same
  // however often it is asked.
  int stat(std::size_t index, struct stat& out);

  // The worker's side: reads files from the end until it meets the walk.
  void run() override;

  void abandon() { abandoned_.store(true, std::memory_order_relaxed); }
};

// What the worker needs to read whole subtrees ahead of the walk; one per
// walk, shared by all its batches.
struct ReadAheadShared {
  // Constant after construction.
  // Asked on the worker's thread only (a copy of the walk's own), with a
  // subfolder's path and depth: what the walk does with it.
  FolderActionFn folder_action;
  std::uint64_t max_depth = UINT64_MAX;
  DirReaderKind reader = DirReaderKind::Native;

  // Shared by both threads through atomics.
  // What the listings read ahead and not yet taken by the walk hold.
  std::atomic<std::size_t> bytes{0};
  std::atomic<bool> stopping{false};
};

// Subfolders of one directory that the walk will enter.  The worker reads
// them from the last, each one's listing and its files' metadata whole, and
// goes on into their own subfolders the same way (a whole subtree, depth
// first from the end), while the walk takes them from the first: the two
// meet in the middle.  A folder too large is left to the walk; once the
// budget of listings read ahead is spent, the worker waits for the walk to
// take some.  The worker keeps one directory of its own open (two while it
// opens the next); it comes back up through "..", checked to be the folder
// it left.
class FolderBatch : public ClaimedItems<ReadAheadListing> {
 public:
  // `dir_fd` (kept open by `holder` until the worker has a descriptor of its
  // own) is the directory at `path`; its subfolders are at `depth`.
  FolderBatch(std::shared_ptr<void> holder, int dir_fd, std::shared_ptr<const std::string> arena,
              std::string path, std::uint64_t depth, std::shared_ptr<ReadAheadShared> shared)
      : ClaimedItems(std::move(holder), dir_fd, std::move(arena)),
        path_(std::move(path)),
        depth_(depth),
        shared_(std::move(shared)) {}
  ~FolderBatch() override;

  // The walk's side: the listing of subfolder `index` when the worker has
  // read it (waiting while it is being read), or nothing: read it here.
  std::optional<ReadAheadListing> take(std::size_t index);

  void run() override;

  // The walk closes the directory: a worker that has not started on the
  // batch never will, and the batch lets go of the descriptor.
  void let_go_of_directory();
  // Stops the worker at its next entry and waits until it has left the
  // batch (and everything below it).
  void abandon_and_wait();
  // Stops the worker below this batch, without waiting.
  void abandon() { abandoned_.store(true); }

 private:
  friend class SubtreeReader;
  std::optional<UniqueFd> start_running();
  bool stopped() const;
  std::expected<bool, int> read(std::size_t index, int dir_fd, ReadAheadListing& out,
                                std::unique_ptr<DirReader>& reader);
  bool list(DirReader& reader, ReadAheadListing& out, bool plan_children, std::uint64_t child_depth,
            std::size_t path_base);
  void keep(ReadAheadListing& out, bool plan_children, std::uint64_t child_depth, std::size_t path_base,
            std::unique_ptr<DirReader>& reader) const;

  // Guards the start of the worker on the batch against the walk letting
  // go of it: holder_ (once the batch is handed over), and the writes of
  // abandoned_ and running_ that must not race that start.
  std::mutex start_mutex_;
  // Constant after construction.
  const std::string path_;
  const std::uint64_t depth_;
  const std::shared_ptr<ReadAheadShared> shared_;
  std::atomic<bool> running_{false};  // The worker is in the batch; written under start_mutex_ at its start
};

// The worker thread and the queue of batches it has not started yet.
class ReadAheadWorker {
 public:
  // `shared`: the walk's read-ahead state, told to stop when this goes.
  // Throws when the thread cannot be started.
  explicit ReadAheadWorker(std::shared_ptr<ReadAheadShared> shared);
  ~ReadAheadWorker();
  ReadAheadWorker(const ReadAheadWorker&) = delete;
  ReadAheadWorker& operator=(const ReadAheadWorker&) = delete;

  // The worker keeps only a weak reference until it starts on a batch, so a
  // batch the walk lets go of (with its directory descriptor) is gone at once.
  void submit(const std::shared_ptr<AheadJob>& batch);

  // Ends the worker and waits for it; batches submitted later are left to
  // the walk.  On the walking thread only.
  void stop();

 private:
  void run();

  // Batches not started yet, newest at the back; the oldest are dropped past
  // a few dozen (the walk then reads those itself), so a worker that falls
  // behind holds little.
  static constexpr std::size_t kWindow = 64;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::weak_ptr<AheadJob>> pending_;    // Guarded by mutex_
  std::atomic<std::size_t> pending_count_{0};      // pending_.size(), written under mutex_, read without it
  bool sleeping_ = false;                          // Guarded by mutex_
  bool closing_ = false;                           // Guarded by mutex_
  const std::shared_ptr<ReadAheadShared> shared_;  // Constant after construction
  WorkerThread thread_;  // Started in the constructor, joined by stop() on the walking thread
};

}  // namespace vardlune_lite
