#include "scan/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include "base/unique_fd.h"
#include "scan/read_ahead_impl.h"

namespace vardlune_lite {

namespace {

// A listing read ahead holds at most this many entries: a larger folder is
// left to the walk, which reads it in chunks.
constexpr std::size_t kMaxAheadEntries = 4096;
// Listings read ahead and not yet taken by the walk hold at most about this
// much; past it the worker leaves folders to the walk.
constexpr std::size_t kAheadBudgetBytes = 8 * 1024 * 1024;
// Entries the walk takes from a listing at a time when reading ahead.
constexpr std::size_t kChunkEntries = 1024;
// Handing over costs a wakeup of the worker: worth it only for many files.
constexpr std::size_t kMinFileBatch = 64;
// One subfolder alone is not worth a wakeup: the walk is about to enter it.
constexpr std::size_t kMinFolderBatch = 2;

}  // namespace

PreStat read_prestat(int dir_fd, const char* name) {
  struct stat st;
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return PreStat{errno, 0, 0};
  return PreStat{0, st.st_mode, st.st_size};
}

// ---- The batches -----------------------------------------------------------

int FileBatch::stat(std::size_t index, struct stat& out) {
  FileResult& result = value(index);
  if (claim_for_walk(index) == Found::Free) {
    // Kept in the slot, so asking again gives the same answer.
    result.error = ::fstatat(dir_fd_, name(index), &result.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    mark_read_by_walk(index);
  }
  out = result.st;
  return result.error;
}

void FileBatch::run() {
  for (std::size_t i = names_.size(); i-- > 0;) {
    if (abandoned_.load(std::memory_order_relaxed)) return;
    if (!claim_for_worker(i)) return;  // met the walk
    FileResult& result = value(i);
    result.error = ::fstatat(dir_fd_, name(i), &result.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    finish(i);
  }
}

FolderBatch::~FolderBatch() {
  if (!slots_) return;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (done(i)) shared_->bytes.fetch_sub(value(i).bytes, std::memory_order_relaxed);
  }
}

std::optional<ReadAheadListing> FolderBatch::take(std::size_t index) {
  if (claim_for_walk(index) != Found::Done) return std::nullopt;
  mark_taken(index);
  shared_->bytes.fetch_sub(value(index).bytes, std::memory_order_relaxed);
  return std::move(value(index));
}

void FolderBatch::let_go_of_directory() {
  const std::lock_guard lock(start_mutex_);
  if (!running_.load()) {
    abandoned_.store(true);
    holder_.reset();
  }
}

void FolderBatch::abandon_and_wait() {
  {
    // Either the worker sees the flag before it starts, or this sees it running.
    const std::lock_guard lock(start_mutex_);
    abandoned_.store(true);
  }
  while (running_.load()) std::this_thread::yield();
}

bool FolderBatch::stopped() const {
  return abandoned_.load(std::memory_order_relaxed) || shared_->stopping.load(std::memory_order_relaxed);
}

// The worker's start on the batch: a descriptor of its own, so the walk may
// close the directory meanwhile (opened anew rather than duplicated, so the
// two threads do not share, and contend for, one open file).  Nothing when
// the walk let go of the batch first.
std::optional<UniqueFd> FolderBatch::start_running() {
  const std::lock_guard lock(start_mutex_);
  if (abandoned_.load()) return std::nullopt;
  running_.store(true);
  auto own = open_directory(dir_fd_, ".", false);
  holder_.reset();
  return own ? std::move(*own) : UniqueFd();
}

// ---- The worker in a subtree ------------------------------------------------

// The worker on its way through the subtrees below one batch: the directory
// it is in, and for it and each one above, the batch of its subfolders, the
// next one to read (counting down) and its identity, to check the way back
// up.
class SubtreeReader {
 public:
  SubtreeReader(FolderBatch& top, UniqueFd here)
      : top_(top), shared_(*top.shared_), here_fd_(std::move(here)) {}
  void run();

 private:
  struct Frame {
    std::shared_ptr<FolderBatch> batch;  // null for the top batch
    std::size_t next;
    dev_t dev;
    ino_t ino;
  };

  // The directory the worker is in: a reader it has just listed, or a bare
  // descriptor (the batch's own, or one reopened on the way back up).
  int here() const { return here_reader_ ? here_reader_->fd() : here_fd_.get(); }
  FolderBatch& batch_of(const Frame& frame) { return frame.batch ? *frame.batch : top_; }
  bool wait_for_budget() const;
  std::optional<std::size_t> claim_next(Frame& frame);
  bool climb();
  bool read_one(FolderBatch& batch, std::size_t index);

  FolderBatch& top_;
  ReadAheadShared& shared_;
  std::unique_ptr<DirReader> here_reader_;
  UniqueFd here_fd_;
  std::vector<Frame> frames_;
};

void FolderBatch::run() {
  std::optional<UniqueFd> here = start_running();
  if (!here) return;
  // However the worker leaves, an exception included, the walk may go on.
  struct Leaving {
    std::atomic<bool>& running;
    ~Leaving() { running.store(false); }
  } leaving{running_};
  SubtreeReader(*this, std::move(*here)).run();
}

void SubtreeReader::run() {
  struct stat st {};
  if (!here_fd_ || ::fstat(here_fd_.get(), &st) != 0) return;
  frames_.push_back(Frame{nullptr, top_.size(), st.st_dev, st.st_ino});
  while (!frames_.empty()) {
    if (!wait_for_budget()) return;
    Frame& frame = frames_.back();
    FolderBatch& batch = batch_of(frame);
    const std::optional<std::size_t> index = claim_next(frame);
    if (!index) {
      if (!climb()) return;
      continue;
    }
    if (!read_one(batch, *index)) return;
  }
}

// Past the budget the worker pauses where it is (holding no folder the walk
// may wait for) until the walk has taken enough of what was read, so a large
// tree keeps it busy without more memory.  False when it is to stop instead.
bool SubtreeReader::wait_for_budget() const {
  while (shared_.bytes.load(std::memory_order_relaxed) > kAheadBudgetBytes) {
    if (top_.stopped()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return !top_.stopped();
}

// The next subfolder of the frame's batch the worker claims, or nothing when
// it has met the walk there (or the batch is stopped).
std::optional<std::size_t> SubtreeReader::claim_next(Frame& frame) {
  FolderBatch& batch = batch_of(frame);
  while (frame.next > 0 && !batch.stopped()) {
    const std::size_t index = --frame.next;
    if (batch.claim_for_worker(index)) return index;
    frame.next = 0;  // met the walk, which takes the rest in order
  }
  return std::nullopt;
}

// Back up to the parent through "..", which must be the folder left.  False
// when there is none left, or it moved meanwhile: the walk reads the rest
// itself.
bool SubtreeReader::climb() {
  frames_.pop_back();
  if (frames_.empty()) return false;
  auto parent = open_directory(here(), "..", false);
  here_reader_.reset();
  here_fd_ = parent ? std::move(*parent) : UniqueFd();
  struct stat st {};
  return here_fd_ && ::fstat(here_fd_.get(), &st) == 0 && st.st_dev == frames_.back().dev &&
         st.st_ino == frames_.back().ino;
}

// Reads the claimed subfolder `index` of `batch`, hands it to the walk and
// goes down into it when it has subfolders to read.  False when the worker
// is to stop (out of descriptors or memory).
bool SubtreeReader::read_one(FolderBatch& batch, std::size_t index) {
  ReadAheadListing listing;
  std::unique_ptr<DirReader> reader;
  std::expected<bool, int> kept = false;
  try {
    kept = batch.read(index, here(), listing, reader);
  } catch (const std::exception&) {
    kept = std::unexpected(ENOMEM);  // the walk reads this one and the rest
  }
  if (!kept || !*kept) {
    batch.give_back(index);   // the walk reads it
    return kept.has_value();  // too large, the others may not be; else out of descriptors or memory
  }
  std::shared_ptr<FolderBatch> children = listing.children;
  const bool go_down = children && reader;
  const dev_t dev = listing.dev;
  const ino_t ino = listing.ino;
  shared_.bytes.fetch_add(listing.bytes, std::memory_order_relaxed);
  batch.value(index) = std::move(listing);
  batch.finish(index);
  if (go_down) {
    const std::size_t count = children->size();
    frames_.push_back(Frame{std::move(children), count, dev, ino});
    here_fd_.reset();
    here_reader_ = std::move(reader);
  }
  return true;
}

// ---- Reading one folder ahead -----------------------------------------------

namespace {

// The worker's working space for one listing, kept between folders so that
// a listing read ahead costs a few allocations of exactly its size.
struct ListingScratch {
  struct Entry {
    std::size_t name;  // offset in `names`
    std::size_t length;
    EntryType type;
  };
  std::string names;  // NUL-terminated
  std::vector<Entry> entries;
  std::vector<PreStat> prestats;
  std::vector<ReadAheadListing::PlannedFolder> child_plan;
  std::vector<std::size_t> chosen;  // indexes in `entries` of the subfolders read next
  std::string path;

  void clear() {
    names.clear();
    entries.clear();
    prestats.clear();
    child_plan.clear();
    chosen.clear();
  }
};

thread_local ListingScratch scratch;

}  // namespace

// True when `out` holds the listing (or the reason it could not be
// opened); false when the folder is left to the walk (too large, or
// stopped); the errno value when out of descriptors or memory here.
// `reader` is left open when the folder has subfolders to read next.
std::expected<bool, int> FolderBatch::read(std::size_t index, int dir_fd, ReadAheadListing& out,
                                           std::unique_ptr<DirReader>& reader) {
  auto opened = open_dir_reader(dir_fd, name(index), false, shared_->reader);
  if (!opened) {
    const int error = opened.error();
    if (error == EMFILE || error == ENFILE || error == ENOMEM) return std::unexpected(error);
    out.open_error = error;
    out.bytes = sizeof(ReadAheadListing);
    return true;
  }
  reader = std::move(*opened);
  // Its identity: for the walk to check it is still there, and for the way
  // back up from below it.
  struct stat st {};
  if (::fstat(reader->fd(), &st) != 0) return false;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  const std::uint64_t child_depth = depth_ + 1;
  const bool plan_children = child_depth < shared_->max_depth && shared_->folder_action != nullptr;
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
  if (!list(*reader, out, plan_children, child_depth, path_base)) return false;
  keep(out, plan_children, child_depth, path_base, reader);
  return true;
}

// The folder's entries into the scratch space, with its files' metadata and
// which of its subfolders the walk will enter (when `plan_children`).
// False when it is left to the walk.
bool FolderBatch::list(DirReader& reader, ReadAheadListing& out, bool plan_children,
                       std::uint64_t child_depth, std::size_t path_base) {
  ListingScratch& s = scratch;
  for (;;) {
    if (stopped()) return false;
    const auto entry = reader.next();
    if (!entry) {
      out.list_error = entry.error();
      return true;
    }
    if (entry->name.empty()) return true;
    if (s.entries.size() >= kMaxAheadEntries) return false;
    const std::size_t offset = s.names.size();
    s.names.append(entry->name);
    s.names.push_back('\0');
    s.entries.push_back({offset, entry->name.size(), entry->type});
    if (entry->type == EntryType::Regular) {
      s.prestats.push_back(read_prestat(reader.fd(), s.names.data() + offset));
    } else if (entry->type == EntryType::Directory && plan_children) {
      s.path.resize(path_base);
      s.path.append(entry->name);
      ReadAheadListing::PlannedFolder plan{.action = shared_->folder_action(s.path, child_depth)};
      if (plan.action == DirectoryAction::Descend) {
        plan.slot = static_cast<std::int32_t>(s.chosen.size());
        s.chosen.push_back(s.entries.size() - 1);
      }
      s.child_plan.push_back(plan);
    }
  }
}

// The listing in the scratch space into `out`, at its exact size, with the
// batch of the subfolders to read next (else `reader` is closed).
void FolderBatch::keep(ReadAheadListing& out, bool plan_children, std::uint64_t child_depth,
                       std::size_t path_base, std::unique_ptr<DirReader>& reader) const {
  const ListingScratch& s = scratch;
  // Each name with its type byte and NUL, as the listing stores them.
  out.entries.reserve(s.names.size() + s.entries.size());
  for (const auto& entry : s.entries) {
    out.entries.push(DirEntry{std::string_view(s.names.data() + entry.name, entry.length), entry.type});
  }
  out.prestats.assign(s.prestats.begin(), s.prestats.end());
  out.child_plan.assign(s.child_plan.begin(), s.child_plan.end());
  out.children_planned = plan_children;
  out.bytes = sizeof(ReadAheadListing) + s.names.size() + s.entries.size() +
              s.prestats.size() * sizeof(PreStat) +
              s.child_plan.size() * sizeof(ReadAheadListing::PlannedFolder);
  if (s.chosen.empty()) {
    reader.reset();
    return;
  }
  auto arena = std::make_shared<std::string>();
  std::size_t arena_size = 0;
  for (const std::size_t i : s.chosen) arena_size += s.entries[i].length + 1;
  arena->reserve(arena_size);
  auto children = std::make_shared<FolderBatch>(nullptr, -1, arena, std::string(s.path, 0, path_base - 1),
                                                child_depth, shared_);
  children->reserve(s.chosen.size());
  for (const std::size_t i : s.chosen) {
    children->add(arena->size());
    arena->append(s.names.data() + s.entries[i].name, s.entries[i].length);
    arena->push_back('\0');
  }
  children->seal();
  out.children = std::move(children);
  out.bytes += sizeof(FolderBatch) + arena_size + s.chosen.size() * (sizeof(Slot) + 2 * sizeof(std::size_t));
}

// ---- The worker thread ------------------------------------------------------

ReadAheadWorker::ReadAheadWorker(std::shared_ptr<ReadAheadShared> shared)
    : shared_(std::move(shared)), thread_([this] { run(); }) {}

ReadAheadWorker::~ReadAheadWorker() { stop(); }

void ReadAheadWorker::stop() {
  shared_->stopping.store(true);
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    pending_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ReadAheadWorker::submit(const std::shared_ptr<AheadJob>& batch) {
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

void ReadAheadWorker::run() {
  // Batches come every few dozen microseconds while the walk is busy, and a
  // sleep and wakeup cost about as much as a small batch: wait briefly
  // before sleeping.
  constexpr int kSpins = 200;
  for (;;) {
    for (int i = 0; i < kSpins && pending_count_.load(std::memory_order_relaxed) == 0; ++i)
      std::this_thread::yield();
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

// ---- The walk's side --------------------------------------------------------

int AheadNote::stat(struct stat& out) const { return files_->stat(file_slot_, out); }

std::optional<ReadAheadListing> AheadNote::take_listing() const {
  if (folders_ == nullptr) return std::nullopt;
  return folders_->take(folder_slot_);
}

void ReadAheadListing::let_go_of_children() {
  if (children) children->abandon();
  children.reset();
}

void LevelAhead::adopt_plan(ReadAheadListing& listing) {
  children_planned_ = listing.children_planned;
  child_plan_ = std::move(listing.child_plan);
  planned_children_ = std::move(listing.children);
}

void LevelAhead::note_subfolder(AheadNote& note) {
  if (next_child_ >= child_plan_.size()) return;
  const ReadAheadListing::PlannedFolder& plan = child_plan_[next_child_++];
  note.action = plan.action;
  if (plan.slot < 0) return;
  note.folders_ = planned_children_.get();
  note.folder_slot_ = static_cast<std::size_t>(plan.slot);
}

int LevelAhead::fill(ReadAhead& ahead, ChunkSource& source, std::string_view dir_path, std::uint64_t depth) {
  int error = 0;
  begin_chunk(ahead);
  while (!ended_ && !chunk_full()) {
    std::optional<PreStat> prestat;
    const auto entry = source.next(prestat);
    if (!entry || entry->name.empty()) {
      if (!entry) error = entry.error();
      ended_ = true;
      break;
    }
    add(ahead, *entry, prestat);
  }
  end_chunk(ahead);
  if (choose_folders(ahead, dir_path, depth)) {
    // Unopened, the walk meets the failure when it enters one.
    if (auto dir = source.open())
      hand_over_folders(ahead, std::move(dir->first), dir->second, dir_path, depth);
  }
  if (auto reader = source.reader()) hand_over_files(ahead, reader);
  return error;
}

void LevelAhead::begin_chunk(ReadAhead& ahead) {
  let_go_of_batches();
  if (items_.capacity() == 0 && !ahead.spare_items_.empty()) {
    items_ = std::move(ahead.spare_items_.back());
    ahead.spare_items_.pop_back();
  }
  items_.clear();
  next_item_ = 0;
  ahead.names_.clear();
}

bool LevelAhead::chunk_full() const { return items_.size() >= kChunkEntries; }

void LevelAhead::add(ReadAhead& ahead, const DirEntry& entry, std::optional<PreStat> prestat) {
  items_.push_back(
      ChunkItem{ahead.names_.size(), entry.name.size(), entry.type, -1, prestat, -1, std::nullopt});
  ahead.names_.append(entry.name);
  ahead.names_.push_back('\0');
}

void LevelAhead::end_chunk(const ReadAhead& ahead) {
  // Built in reused space, then kept at its exact size (batches share it).
  arena_ = std::make_shared<const std::string>(ahead.names_);
}

bool LevelAhead::choose_folders(ReadAhead& ahead, std::string_view dir_path, std::uint64_t depth) {
  if (!ahead.folder_action_ || depth >= ahead.max_depth_) return false;  // the walk opens none of them
  const auto is_dir = [](const ChunkItem& item) { return item.type == EntryType::Directory; };
  if (static_cast<std::size_t>(std::ranges::count_if(items_, is_dir)) < kMinFolderBatch) return false;
  std::vector<std::size_t>& chosen = ahead.chosen_;
  chosen.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    ChunkItem& item = items_[i];
    if (!is_dir(item)) continue;
    ahead.path_.assign(dir_path);
    if (ahead.path_.back() != '/') ahead.path_ += '/';
    ahead.path_.append(arena_->data() + item.offset, item.length);
    item.action = ahead.folder_action_(ahead.path_, depth);
    if (item.action == DirectoryAction::Descend) chosen.push_back(i);
  }
  return chosen.size() >= kMinFolderBatch;
}

// The worker reads their listings from the last while the walk goes on from
// the first.
void LevelAhead::hand_over_folders(ReadAhead& ahead, std::shared_ptr<void> holder, int dir_fd,
                                   std::string_view dir_path, std::uint64_t depth) {
  auto folders = std::make_shared<FolderBatch>(std::move(holder), dir_fd, arena_, std::string(dir_path),
                                               depth, ahead.shared_);
  folders->reserve(ahead.chosen_.size());
  for (const std::size_t i : ahead.chosen_) {
    items_[i].folder_slot = static_cast<std::ptrdiff_t>(folders->size());
    folders->add(items_[i].offset);
  }
  folders->seal();
  folders_ = folders;
  ahead.worker_->submit(folders);
}

void LevelAhead::hand_over_files(ReadAhead& ahead, const std::shared_ptr<DirReader>& reader) {
  const auto files = static_cast<std::size_t>(
      std::ranges::count_if(items_, [this](const ChunkItem& item) { return to_stat(item); }));
  if (files < kMinFileBatch) return;
  auto batch = std::make_shared<FileBatch>(reader, reader->fd(), arena_);
  batch->reserve(files);
  for (ChunkItem& item : items_) {
    if (!to_stat(item)) continue;
    item.slot = static_cast<std::ptrdiff_t>(batch->size());
    batch->add(item.offset);
  }
  batch->seal();
  files_ = batch;
  ahead.worker_->submit(batch);
}

std::expected<DirEntry, int> LevelAhead::take(ReadAhead& ahead, ChunkSource& source,
                                              std::string_view dir_path, std::uint64_t depth,
                                              AheadNote& note) {
  if (next_item_ >= items_.size()) {
    if (const int error = fill(ahead, source, dir_path, depth); error != 0) listing_error_ = error;
    if (items_.empty()) {
      if (listing_error_ != 0) return std::unexpected(std::exchange(listing_error_, 0));
      return DirEntry{};
    }
  }
  const ChunkItem& item = items_[next_item_++];
  note.prestat = item.prestat;
  note.action = item.action;
  if (item.slot >= 0) {
    note.files_ = files_.get();
    note.file_slot_ = static_cast<std::size_t>(item.slot);
  }
  if (item.folder_slot >= 0) {
    note.folders_ = folders_.get();
    note.folder_slot_ = static_cast<std::size_t>(item.folder_slot);
  }
  return DirEntry{std::string_view(arena_->data() + item.offset, item.length), item.type};
}

// Files of the chunk in hand: what the worker has read, or read now.  A
// worker already reading its subfolders ahead goes on with a descriptor of
// its own; one that has not started never will.
void LevelAhead::before_closing(int dir_fd) {
  for (std::size_t i = next_item_; i < items_.size(); ++i) {
    ChunkItem& item = items_[i];
    if (item.type != EntryType::Regular || item.prestat) continue;
    if (item.slot >= 0) {
      struct stat st;
      const int error = files_->stat(static_cast<std::size_t>(item.slot), st);
      item.prestat = error != 0 ? PreStat{error, 0, 0} : PreStat{0, st.st_mode, st.st_size};
      item.slot = -1;
    } else {
      item.prestat = read_prestat(dir_fd, arena_->c_str() + item.offset);
    }
  }
  if (files_) files_->abandon();
  files_.reset();
  if (folders_) folders_->let_go_of_directory();
}

void LevelAhead::let_go_of_batches() {
  if (files_) files_->abandon();
  files_.reset();
  if (folders_) folders_->abandon_and_wait();
  folders_.reset();
}

void LevelAhead::let_go_of_everything() {
  let_go_of_batches();
  if (planned_children_) planned_children_->abandon();
  planned_children_.reset();
}

void LevelAhead::recycle(ReadAhead& ahead) {
  if (items_.capacity() != 0 && ahead.spare_items_.size() < ReadAhead::kSpareItems) {
    items_.clear();
    ahead.spare_items_.push_back(std::move(items_));
  }
}

std::unique_ptr<ReadAhead> ReadAhead::start(FolderActionFn folder_action, std::uint64_t max_depth,
                                            DirReaderKind reader) {
  try {
    std::unique_ptr<ReadAhead> ahead(new ReadAhead());
    ahead->folder_action_ = folder_action;
    ahead->max_depth_ = max_depth;
    ahead->shared_ = std::make_shared<ReadAheadShared>();
    ahead->shared_->folder_action = std::move(folder_action);  // a copy of its own, for the worker's thread
    ahead->shared_->max_depth = max_depth;
    ahead->shared_->reader = reader;
    ahead->worker_ = std::make_unique<ReadAheadWorker>(ahead->shared_);
    return ahead;
  } catch (const std::exception&) {
    return nullptr;  // no thread (or memory) for it: the walk reads everything itself
  }
}

ReadAhead::~ReadAhead() = default;

void ReadAhead::stop() {
  if (worker_) worker_->stop();
}

}  // namespace vardlune_lite
