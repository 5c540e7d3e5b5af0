#include "scan/stat_ahead.h"

#include <fcntl.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "base/unique_fd.h"

namespace vardlune_lite {

namespace {

// A listing read ahead holds at most this many entries: a larger folder is
// left to the walk, which reads it in chunks.
constexpr std::size_t kMaxAheadEntries = 4096;
// Listings read ahead and not yet taken by the walk hold at most about this
// much; past it the worker leaves folders to the walk.
constexpr std::size_t kAheadBudgetBytes = 8 * 1024 * 1024;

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
      plan_->bytes.fetch_sub(slots_[i].listing.bytes, std::memory_order_relaxed);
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
      plan_->bytes.fetch_sub(slot.listing.bytes, std::memory_order_relaxed);
      return std::move(slot.listing);
    }
    if (state == kWalk) return std::nullopt;
    std::this_thread::yield();  // being read: one folder of bounded size
  }
}

void DirBatch::let_go_of_directory() {
  const std::lock_guard lock(start_mutex_);
  if (!running_.load()) {
    abandoned_.store(true);
    holder_.reset();
  }
}

void DirBatch::abandon_and_wait() {
  {
    // Either the worker sees the flag before it starts, or this sees it running.
    const std::lock_guard lock(start_mutex_);
    abandoned_.store(true);
  }
  while (running_.load()) std::this_thread::yield();
}

// Past the budget the worker pauses where it is (holding no folder the walk
// may wait for) until the walk has taken enough of what was read, so a large
// tree keeps it busy without more memory.  False when it is to stop instead.
bool DirBatch::wait_for_budget() const {
  while (plan_->bytes.load(std::memory_order_relaxed) > kAheadBudgetBytes) {
    if (stopped()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return !stopped();
}

bool DirBatch::stopped() const {
  return abandoned_.load(std::memory_order_relaxed) || plan_->stopping.load(std::memory_order_relaxed);
}

// One directory of the subtree the worker is in: the batch of its
// subfolders, the next one to read (counting down), and its identity, to
// check the way back up.
struct DirBatch::Frame {
  std::shared_ptr<DirBatch> batch;
  std::size_t next;
  dev_t dev;
  ino_t ino;
};

void DirBatch::run() {
  // The directory the worker is in: a reader it has just listed, or a bare
  // descriptor (the batch's own, or one reopened on the way back up).
  std::unique_ptr<DirReader> here_reader;
  UniqueFd here_fd;
  {
    const std::lock_guard lock(start_mutex_);
    if (abandoned_.load()) return;
    running_.store(true);
    // A descriptor of its own, so the walk may close the directory meanwhile;
    // opened anew rather than duplicated, so the two threads do not share
    // (and contend for) one open file.
    const int own = open_directory(dir_fd_, ".", false);
    here_fd = UniqueFd(own >= 0 ? own : -1);
    holder_.reset();
  }
  // However the worker leaves, an exception included, the walk may go on.
  struct Leaving {
    std::atomic<bool>& running;
    ~Leaving() { running.store(false); }
  } leaving{running_};
  struct stat st {};
  if (!here_fd || ::fstat(here_fd.get(), &st) != 0) return;
  const auto here = [&] { return here_reader ? here_reader->fd() : here_fd.get(); };
  std::vector<Frame> frames;
  frames.push_back(Frame{nullptr, names_.size(), st.st_dev, st.st_ino});
  const auto batch_of = [this](const Frame& frame) { return frame.batch ? frame.batch.get() : this; };
  while (!frames.empty()) {
    if (!wait_for_budget()) break;
    Frame& frame = frames.back();
    DirBatch& batch = *batch_of(frame);
    std::size_t index = 0;
    bool claimed = false;
    while (frame.next > 0 && !batch.stopped()) {
      index = --frame.next;
      int state = kFree;
      if (batch.slots_[index].state.compare_exchange_strong(state, kWorker, std::memory_order_acq_rel)) {
        claimed = true;
        break;
      }
      frame.next = 0;  // met the walk, which takes the rest in order
    }
    if (!claimed) {
      frames.pop_back();
      if (frames.empty()) break;
      // Back up to the parent through "..", which must be the folder left.
      const int parent = open_directory(here(), "..", false);
      here_reader.reset();
      here_fd = UniqueFd(parent >= 0 ? parent : -1);
      if (!here_fd || ::fstat(here_fd.get(), &st) != 0 || st.st_dev != frames.back().dev ||
          st.st_ino != frames.back().ino) {
        break;  // moved meanwhile: the walk reads the rest itself
      }
      continue;
    }
    Slot& slot = batch.slots_[index];
    ReadAheadListing listing;
    std::unique_ptr<DirReader> reader;
    int outcome = 1;
    try {
      outcome = batch.read(index, here(), listing, reader);
    } catch (const std::exception&) {
      outcome = -1;  // out of memory: the walk reads this one and the rest
    }
    if (outcome != 0) {
      slot.state.store(kFree, std::memory_order_release);  // the walk reads it
      if (outcome < 0) break;                              // out of descriptors or memory
      continue;                                            // too large: the others may not be
    }
    std::shared_ptr<DirBatch> children = listing.children;
    // Its identity, to check the way back up to it: the inode its parent's
    // listing gave, on the parent's device (a mount point's differ, and the
    // worker then stops there), else read.
    const dev_t dev = frame.dev;
    const std::uint64_t listed_ino = batch.inos_.empty() ? 0 : batch.inos_[index];
    bool go_down = children && reader;
    if (go_down && listed_ino != 0 && plan_->listed_inodes_hold.load(std::memory_order_relaxed) == AheadPlan::kYes) {
      st.st_dev = dev;
      st.st_ino = static_cast<ino_t>(listed_ino);
    } else if (go_down) {
      go_down = ::fstat(reader->fd(), &st) == 0;
      // Some file systems list other inode numbers than they report; the
      // first folder tells.
      int unknown = AheadPlan::kUnknown;
      if (go_down && listed_ino != 0) {
        plan_->listed_inodes_hold.compare_exchange_strong(unknown, st.st_ino == listed_ino ? AheadPlan::kYes : AheadPlan::kNo);
      }
    }
    plan_->bytes.fetch_add(listing.bytes, std::memory_order_relaxed);
    slot.listing = std::move(listing);
    slot.state.store(kDone, std::memory_order_release);
    if (go_down) {
      const std::size_t count = children->size();
      frames.push_back(Frame{std::move(children), count, st.st_dev, st.st_ino});
      here_fd.reset();
      here_reader = std::move(reader);
    }
  }
}

namespace {

// The worker's working space for one listing, kept between folders so that
// a listing read ahead costs a few allocations of exactly its size.
struct ListingScratch {
  struct Entry {
    std::size_t name;  // offset in `names`
    std::size_t length;
    EntryType type;
    std::uint64_t ino;
  };
  std::string names;  // NUL-terminated
  std::vector<Entry> entries;
  std::vector<PreStat> prestats;
  std::vector<std::int32_t> child_slots;
  std::vector<std::size_t> chosen;  // indexes in `entries` of the subfolders read next
  std::string path;

  void clear() {
    names.clear();
    entries.clear();
    prestats.clear();
    child_slots.clear();
    chosen.clear();
  }
};

thread_local ListingScratch scratch;

}  // namespace

// 0 when `out` holds the listing (or the reason it could not be opened); 1
// when the folder is left to the walk (too large, or stopped); -1 when out of
// descriptors here.  `reader` is left open when the folder has subfolders
// to read next.
int DirBatch::read(std::size_t index, int dir_fd, ReadAheadListing& out, std::unique_ptr<DirReader>& reader) {
  auto opened = open_dir_reader(dir_fd, name(index), false, plan_->reader);
  if (!opened) {
    const int error = opened.error();
    if (error == EMFILE || error == ENFILE || error == ENOMEM) return -1;
    out.open_error = error;
    out.bytes = sizeof(ReadAheadListing);
    return 0;
  }
  reader = std::move(*opened);
  const int fd = reader->fd();
  const std::uint64_t child_depth = depth_ + 1;
  const bool plan_children = child_depth < plan_->max_depth && plan_->wanted != nullptr;
  ListingScratch& s = scratch;
  s.clear();
  std::size_t path_base = 0;
  if (plan_children) {
    s.path.assign(path_);
    if (s.path.empty() || s.path.back() != '/') s.path += '/';
    s.path.append(name(index));
    s.path += '/';
    path_base = s.path.size();
  }
  for (;;) {
    if (stopped()) return 1;
    const auto entry = reader->next();
    if (!entry) {
      out.list_error = entry.error();
      break;
    }
    if (entry->name.empty()) break;
    if (s.entries.size() >= kMaxAheadEntries) return 1;
    const std::size_t offset = s.names.size();
    s.names.append(entry->name);
    s.names.push_back('\0');
    s.entries.push_back({offset, entry->name.size(), entry->type, entry->ino});
    if (entry->type == EntryType::Regular) {
      s.prestats.push_back(read_prestat(fd, s.names.data() + offset));
    } else if (entry->type == EntryType::Directory && plan_children) {
      s.path.resize(path_base);
      s.path.append(entry->name);
      std::int32_t slot = -1;
      if (plan_->wanted(s.path, child_depth)) {
        slot = static_cast<std::int32_t>(s.chosen.size());
        s.chosen.push_back(s.entries.size() - 1);
      }
      s.child_slots.push_back(slot);
    }
  }
  // Each name with its type byte and NUL, as the listing stores them.
  out.entries.reserve(s.names.size() + s.entries.size());
  for (const auto& entry : s.entries) {
    out.entries.push(DirEntry{std::string_view(s.names.data() + entry.name, entry.length), entry.type});
  }
  out.prestats.assign(s.prestats.begin(), s.prestats.end());
  out.child_slots.assign(s.child_slots.begin(), s.child_slots.end());
  out.children_planned = plan_children;
  std::size_t bytes = sizeof(ReadAheadListing) + s.names.size() + s.entries.size() +
                      s.prestats.size() * sizeof(PreStat) + s.child_slots.size() * sizeof(std::int32_t);
  if (!s.chosen.empty()) {
    auto arena = std::make_shared<std::string>();
    std::size_t arena_size = 0;
    for (const std::size_t i : s.chosen) arena_size += s.entries[i].length + 1;
    arena->reserve(arena_size);
    s.path.resize(path_base - 1);
    auto children = std::make_shared<DirBatch>(nullptr, -1, arena, s.path, child_depth, plan_);
    children->names_.reserve(s.chosen.size());
    children->inos_.reserve(s.chosen.size());
    for (const std::size_t i : s.chosen) {
      children->add(arena->size());
      children->inos_.push_back(s.entries[i].ino);
      arena->append(s.names.data() + s.entries[i].name, s.entries[i].length);
      arena->push_back('\0');
    }
    children->seal();
    out.children = std::move(children);
    bytes += sizeof(DirBatch) + arena_size + s.chosen.size() * (sizeof(Slot) + 2 * sizeof(std::size_t));
  } else {
    reader.reset();
  }
  out.bytes = bytes;
  return 0;
}

StatAhead::StatAhead(std::shared_ptr<AheadPlan> plan) : plan_(std::move(plan)), thread_([this] { run(); }) {}

StatAhead::~StatAhead() { stop(); }

void StatAhead::stop() {
  if (plan_) plan_->stopping.store(true);
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    pending_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void StatAhead::submit(const std::shared_ptr<AheadJob>& batch) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    if (closing_) return;  // stopped: the walk reads every batch itself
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
    // A batch that fails (no memory) leaves what it did not read to the walk.
    try {
      if (batch) batch->run();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace vardlune_lite
