// Reading ahead of the walk on another core.  The walker hands over the
// regular files of each listing chunk it reads (a StatBatch), and the
// subdirectories of the chunk it will walk into (a DirBatch), whose whole
// subtrees the worker may read.  One worker thread takes the newest batch
// first and works on it from its end, while the walk takes the items from
// the front: the two meet in the middle, so nothing is read twice and the
// walk never waits for more than one folder.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
  void reserve(std::size_t count) { names_.reserve(count); }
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

  // Constant once sealed (the walk fills them before handing the batch over).
  std::shared_ptr<void> holder_;
  int dir_fd_;
  std::shared_ptr<const std::string> arena_;
  std::vector<std::size_t> names_;
  // Each slot is claimed by one thread through its state (kFree to kWorker
  // or kWalk); its other fields belong to the claimant until kDone.
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> abandoned_{false};
};

class DirBatch;

// What the worker needs to read whole subtrees ahead of the walk; one per
// walk, shared by all its batches.
struct AheadPlan {
  // Constant after construction (the fields up to `bytes`).
  // Asked on the worker's thread only, with a subfolder's path and depth:
  // whether the walk will enter it.
  std::function<bool(std::string_view path, std::uint64_t depth)> wanted;
  std::uint64_t max_depth = UINT64_MAX;
  DirReaderKind reader = DirReaderKind::Native;
  // What the listings read ahead and not yet taken by the walk hold.
  std::atomic<std::size_t> bytes{0};
  std::atomic<bool> stopping{false};
  // Whether the inode numbers listings give are those the folders report.
  enum : int { kUnknown, kYes, kNo };
  std::atomic<int> listed_inodes_hold{kUnknown};
};

// A subdirectory's whole listing, read before the walk entered it, and with
// it the plan for its own subfolders.
struct ReadAheadListing {
  BufferedListing entries;
  std::vector<PreStat> prestats;  // of its regular files, in listing order
  int open_error = 0;             // it could not be opened
  int list_error = 0;             // the listing failed after `entries`
  std::size_t bytes = 0;          // what it holds, charged to the shared budget
  // The worker asked about its subfolders (else the walk asks): for each,
  // in listing order, its slot in `children`, or -1 when the walk will not
  // enter it.  The worker reads those listings in turn, from the last.
  bool children_planned = false;
  std::vector<std::int32_t> child_slots;
  std::shared_ptr<DirBatch> children;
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
class DirBatch : public AheadJob {
 public:
  // `dir_fd` (kept open by `holder` until the worker has a descriptor of its
  // own) is the directory at `path`; its subfolders are at `depth`.
  DirBatch(std::shared_ptr<void> holder, int dir_fd, std::shared_ptr<const std::string> arena, std::string path,
           std::uint64_t depth, std::shared_ptr<AheadPlan> plan)
      : holder_(std::move(holder)), dir_fd_(dir_fd), arena_(std::move(arena)), path_(std::move(path)),
        depth_(depth), plan_(std::move(plan)) {}
  ~DirBatch() override;

  void reserve(std::size_t count) { names_.reserve(count); }
  void add(std::size_t name_offset) { names_.push_back(name_offset); }
  std::size_t size() const { return names_.size(); }
  void seal() { slots_ = std::make_unique<Slot[]>(names_.size()); }

  // The walk's side: the listing of subdirectory `index` when the worker has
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
  enum : int { kFree, kWorker, kDone, kWalk };
  struct Slot {
    std::atomic<int> state{kFree};
    ReadAheadListing listing;
  };
  struct Frame;

  const char* name(std::size_t index) const { return arena_->data() + names_[index]; }
  int read(std::size_t index, int dir_fd, ReadAheadListing& out, std::unique_ptr<DirReader>& reader);
  bool stopped() const;
  bool wait_for_budget() const;

  std::mutex start_mutex_;
  std::shared_ptr<void> holder_;  // Guarded by start_mutex_ once the batch is handed over
  // Constant once sealed.
  int dir_fd_;
  std::shared_ptr<const std::string> arena_;
  std::string path_;
  std::uint64_t depth_;
  std::shared_ptr<AheadPlan> plan_;
  std::vector<std::size_t> names_;
  std::vector<std::uint64_t> inos_;  // as listed, for batches the worker made; else empty
  // Claimed slot by slot through their states, as in StatBatch.
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> abandoned_{false};  // set under start_mutex_ when it must not race the start
  std::atomic<bool> running_{false};    // likewise
};

class StatAhead {
 public:
  // `plan`: the walk's read-ahead plan, told to stop when this goes; or null.
  explicit StatAhead(std::shared_ptr<AheadPlan> plan = nullptr);
  ~StatAhead();
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  // The worker keeps only a weak reference until it starts on a batch, so a
  // batch the walk lets go of (with its directory descriptor) is gone at once.
  void submit(const std::shared_ptr<AheadJob>& batch);

  // Ends the worker and waits for it; batches submitted later are left to
  // the walk.
  void stop();

 private:
  void run();

  // Batches not started yet, newest at the back; the oldest are dropped past
  // a few dozen (the walk then reads those itself), so a worker that falls
  // behind holds little.
  static constexpr std::size_t kWindow = 64;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::weak_ptr<AheadJob>> pending_;  // Guarded by mutex_
  std::atomic<std::size_t> pending_count_{0};    // pending_.size(), written under mutex_, read without it
  bool sleeping_ = false;                        // Guarded by mutex_
  bool closing_ = false;                         // Guarded by mutex_
  std::shared_ptr<AheadPlan> plan_;              // Constant after construction
  std::thread thread_;
};

}  // namespace vardlune_lite
