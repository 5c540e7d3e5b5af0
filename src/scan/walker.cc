#include "scan/walker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "base/os_error.h"
#include "scan/buffered_listing.h"
#include "base/locations.h"
#include "base/path_text.h"
#include "scan/stat_ahead.h"

namespace vardlune_lite {

std::string WalkError::text() const {
  if (!path) return os_error_text(error_number);
  return "IO error for operation on " + lossy_text(*path) + ": " + os_error_text(error_number);
}


// One directory on the way from the start to the entry reported last.  While
// its listing comes from the system it holds a reader; once closed to make
// room, or when its listing was read ahead, the rest of its listing lives in
// `buffered` and the directory is (re)opened (as a bare descriptor in `fd`)
// only when a child must be opened or stat'ed through it.
struct Walker::Impl {
  struct Level {
    std::shared_ptr<DirReader> reader;  // shared with the batches that read through it
    std::shared_ptr<UniqueFd> fd;       // likewise
    BufferedListing buffered;
    std::size_t path_end = 0;    // the directory's path is path[0, path_end)
    std::size_t name_begin = 0;  // its own name is path[name_begin, path_end)
    std::uint64_t depth = 0;
    int deferred_error = 0;  // listing failure met while buffering
    int reopen_error = 0;    // reopening failed; later uses fail alike
    // Metadata of the regular files in `buffered`, in listing order: read
    // when the level was closed (the walk never reopens a level just to
    // examine a file, which keeps deep trees linear), or by the worker with
    // a listing read ahead.
    std::vector<PreStat> prestats;
    std::size_t next_prestat = 0;
    // And, when the worker planned its subfolders too, which of them it
    // reads ahead (slots in `ahead_children`, per subfolder in listing order).
    bool children_planned = false;
    std::vector<std::int32_t> child_slots;
    std::size_t next_child_slot = 0;
    std::shared_ptr<DirBatch> ahead_children;

    // With stats read ahead: the listing is taken in chunks, whose regular
    // files go to the worker as one batch.
    struct ChunkItem {
      std::size_t offset;
      std::size_t length;
      EntryType type;
      std::ptrdiff_t slot;  // index in `batch`, or -1
      std::optional<PreStat> prestat;
      std::ptrdiff_t dir_slot = -1;  // index in `dirs`, or -1
    };
    std::shared_ptr<const std::string> arena;
    std::vector<ChunkItem> items;
    std::size_t next_item = 0;
    std::shared_ptr<StatBatch> batch;
    std::shared_ptr<DirBatch> dirs;  // the chunk's subdirectories being read ahead
    bool exhausted = false;

    bool is_open() const { return reader != nullptr || (fd && fd->get() >= 0); }
    int dir_fd() const { return reader ? reader->fd() : fd->get(); }
    void let_go_of_batches() {
      if (batch) batch->abandon();
      batch.reset();
      if (dirs) dirs->abandon_and_wait();
      dirs.reset();
    }
    void let_go_of_everything() {
      let_go_of_batches();
      if (ahead_children) ahead_children->abandon();
      ahead_children.reset();
    }
  };

  Impl(std::string start_path, WalkerOptions walker_options)
      : start(std::move(start_path)), options(walker_options) {
    // A reopen holds a parent and a child at once, so two is the floor.
    options.max_open = std::max<std::size_t>(options.max_open, 2);
    levels.reserve(32);
    if (options.stat_ahead) {
      try {
        plan = std::make_shared<AheadPlan>();
        plan->wanted = options.read_ahead;  // a copy of its own, for the worker's thread
        plan->max_depth = options.max_depth;
        plan->reader = options.reader;
        ahead = std::make_unique<StatAhead>(plan);
      } catch (const std::exception&) {
        plan.reset();  // no thread (or memory) for it: the walk reads everything itself
      }
    }
  }
  ~Impl() {
    ahead.reset();
    for (Level& level : levels) level.let_go_of_everything();
  }

  std::optional<WalkItem> next();
  WalkItem report_start();
  std::optional<WalkError> descend();
  std::expected<DirEntry, int> take_entry(Level& level);
  std::expected<DirEntry, int> take_listed(Level& level);
  std::expected<DirEntry, int> take_chunked(Level& level);
  void refill(Level& level);
  void read_ahead_subdirectories(Level& level);
  int ensure_open(std::size_t index);
  std::size_t level_to_close() const;
  void evict_one();
  void pop();

  WalkError error_here(int error_number) const { return WalkError{path, error_number}; }

  const std::string start;
  WalkerOptions options;
  std::string path;  // the entry reported last; every level's path is a prefix of it
  std::vector<Level> levels;
  // Indexes of the levels holding a descriptor, ascending: at most max_open,
  // the innermost among them, spaced out further up (see level_to_close).
  std::vector<std::size_t> open_levels;
  bool started = false;
  bool descend_pending = false;  // the entry reported last is a directory to walk into
  bool have_last = false;        // the item reported last is an entry
  std::size_t last_name_begin = 0;
  std::uint64_t last_depth = 0;
  struct stat start_stat {};
  std::string scratch;
  StatBatch* last_batch = nullptr;  // where the metadata of the entry reported last is read ahead
  std::ptrdiff_t last_slot = -1;
  std::optional<PreStat> last_prestat;  // or its metadata, read when its directory was closed
  std::ptrdiff_t listed_child_slot = -1;  // for a subfolder taken from a listing read ahead: its slot
  DirBatch* last_dirs = nullptr;  // where the listing of the directory reported last is read ahead
  std::ptrdiff_t last_dir_slot = -1;
  std::string ahead_path;
  std::string chunk_names;                // where a chunk's names are gathered
  std::vector<std::size_t> chosen_dirs;   // a chunk's subfolders to read ahead
  static constexpr std::size_t kSpareItems = 16;
  std::vector<std::vector<Level::ChunkItem>> spare_items;
  std::shared_ptr<AheadPlan> plan;
  std::unique_ptr<StatAhead> ahead;  // last: its worker stops before the levels go
};

std::optional<WalkItem> Walker::Impl::next() {
  if (!started) {
    started = true;
    return report_start();
  }
  have_last = false;
  if (descend_pending) {
    descend_pending = false;
    if (auto error = descend()) return std::move(*error);
  }
  while (!levels.empty()) {
    Level& top = levels.back();
    const auto entry = take_entry(top);
    if (!entry) {
      WalkError error{path.substr(0, top.path_end), entry.error()};
      pop();
      return error;
    }
    if (entry->name.empty()) {
      pop();
      continue;
    }
    path.resize(top.path_end);
    if (path.back() != '/') path += '/';
    last_name_begin = path.size();
    path.append(entry->name);
    last_depth = top.depth + 1;
    // A type that could not be learnt is never opened or counted.
    const EntryType type = entry->type == EntryType::Unknown ? EntryType::Other : entry->type;
    descend_pending = type == EntryType::Directory && last_depth < options.max_depth;
    have_last = true;
    return WalkEntry{path, std::string_view(path).substr(last_name_begin), last_depth, type};
  }
  return std::nullopt;
}

WalkItem Walker::Impl::report_start() {
  path = start;
  if (::stat(start.c_str(), &start_stat) != 0) return error_here(errno);
  const EntryType type = entry_type_from_mode(start_stat.st_mode);
  descend_pending = type == EntryType::Directory && options.max_depth > 0;
  have_last = true;
  last_depth = 0;
  const std::string_view name = last_component(path);
  last_name_begin = static_cast<std::size_t>(name.data() - path.data());
  return WalkEntry{path, name, 0, type};
}

// Opens the directory reported last (path holds its path) as a new level.
std::optional<WalkError> Walker::Impl::descend() {
  int parent_fd = AT_FDCWD;
  const char* name = path.c_str();
  const bool is_start = levels.empty();
  if (!is_start && last_dirs != nullptr) {
    if (auto listing = last_dirs->take(static_cast<std::size_t>(last_dir_slot))) {
      if (listing->open_error != 0) return error_here(listing->open_error);
      Level level;
      level.buffered = std::move(listing->entries);
      level.prestats = std::move(listing->prestats);
      level.deferred_error = listing->list_error;
      level.children_planned = listing->children_planned;
      level.child_slots = std::move(listing->child_slots);
      level.ahead_children = std::move(listing->children);
      level.path_end = path.size();
      level.name_begin = last_name_begin;
      level.depth = last_depth;
      levels.push_back(std::move(level));
      return std::nullopt;  // opened only if a child needs it
    }
  }
  if (!is_start) {
    parent_fd = ensure_open(levels.size() - 1);
    if (parent_fd < 0) return error_here(-parent_fd);
    name += last_name_begin;
    while (open_levels.size() >= options.max_open) evict_one();
  }
  auto reader = open_dir_reader(parent_fd, name, is_start, options.reader);
  if (!reader) return error_here(reader.error());
  Level level;
  level.reader = std::move(*reader);
  level.path_end = path.size();
  level.name_begin = is_start ? 0 : last_name_begin;
  level.depth = last_depth;
  levels.push_back(std::move(level));
  open_levels.push_back(levels.size() - 1);
  return std::nullopt;
}

std::expected<DirEntry, int> Walker::Impl::take_entry(Level& level) {
  last_batch = nullptr;
  last_slot = -1;
  last_prestat.reset();
  last_dirs = nullptr;
  last_dir_slot = -1;
  // A listing read ahead with its subfolders planned is all in memory:
  // nothing to hand to the worker, so no chunks.
  if (!ahead || level.children_planned) {
    auto entry = take_listed(level);
    if (listed_child_slot >= 0) {
      last_dirs = level.ahead_children.get();
      last_dir_slot = std::exchange(listed_child_slot, -1);
    }
    return entry;
  }
  return take_chunked(level);
}

std::expected<DirEntry, int> Walker::Impl::take_chunked(Level& level) {
  if (level.next_item >= level.items.size()) {
    refill(level);
    if (level.items.empty()) {
      if (level.deferred_error != 0) return std::unexpected(std::exchange(level.deferred_error, 0));
      return DirEntry{};
    }
  }
  const Level::ChunkItem& item = level.items[level.next_item++];
  last_prestat = item.prestat;
  if (item.slot >= 0) {
    last_batch = level.batch.get();
    last_slot = item.slot;
  }
  if (item.dir_slot >= 0) {
    last_dirs = level.dirs.get();
    last_dir_slot = item.dir_slot;
  }
  return DirEntry{std::string_view(level.arena->data() + item.offset, item.length), item.type};
}

// The next chunk of the listing, its regular files handed to the worker.
void Walker::Impl::refill(Level& level) {
  constexpr std::size_t kChunkEntries = 1024;
  constexpr std::size_t kMinBatch = 64;
  level.let_go_of_batches();
  if (level.items.capacity() == 0 && !spare_items.empty()) {
    level.items = std::move(spare_items.back());
    spare_items.pop_back();
  }
  level.items.clear();
  level.next_item = 0;
  std::string& names = chunk_names;
  names.clear();
  while (!level.exhausted && level.items.size() < kChunkEntries) {
    const auto entry = take_listed(level);
    if (!entry) {
      level.deferred_error = entry.error();  // given once this chunk is used up
      level.exhausted = true;
      break;
    }
    if (entry->name.empty()) {
      level.exhausted = true;
      break;
    }
    level.items.push_back(
        Level::ChunkItem{names.size(), entry->name.size(), entry->type, -1, std::exchange(last_prestat, {})});
    names.append(entry->name);
    names.push_back('\0');
  }
  // Built in reused space, then kept at its exact size (batches share it).
  level.arena = std::make_shared<const std::string>(names);
  if (options.read_ahead) read_ahead_subdirectories(level);
  if (!level.reader) return;  // closed to make room: its files are read one by one on demand
  const auto to_stat = [](const Level::ChunkItem& item) { return item.type == EntryType::Regular && !item.prestat; };
  const auto files = static_cast<std::size_t>(std::ranges::count_if(level.items, to_stat));
  // Handing over costs a wakeup of the worker: worth it only for many files.
  if (files < kMinBatch) return;
  auto batch = std::make_shared<StatBatch>(level.reader, level.reader->fd(), level.arena);
  batch->reserve(files);
  for (Level::ChunkItem& item : level.items) {
    if (!to_stat(item)) continue;
    item.slot = static_cast<std::ptrdiff_t>(batch->size());
    batch->add(item.offset);
  }
  batch->seal();
  level.batch = batch;
  ahead->submit(batch);
}

// Hands the chunk's subdirectories that the walk may enter to the worker,
// which reads their listings from the last while the walk goes on from the
// first.  One alone is not worth a wakeup: the walk is about to enter it.
void Walker::Impl::read_ahead_subdirectories(Level& level) {
  constexpr std::size_t kMinDirs = 2;
  const std::uint64_t depth = level.depth + 1;
  if (depth >= options.max_depth) return;  // the walk opens none of them
  const auto is_dir = [](const Level::ChunkItem& item) { return item.type == EntryType::Directory; };
  if (static_cast<std::size_t>(std::ranges::count_if(level.items, is_dir)) < kMinDirs) return;
  std::vector<std::size_t>& chosen = chosen_dirs;
  chosen.clear();
  for (std::size_t i = 0; i < level.items.size(); ++i) {
    const Level::ChunkItem& item = level.items[i];
    if (!is_dir(item)) continue;
    ahead_path.assign(path, 0, level.path_end);
    if (ahead_path.back() != '/') ahead_path += '/';
    ahead_path.append(level.arena->data() + item.offset, item.length);
    if (options.read_ahead(ahead_path, depth)) chosen.push_back(i);
  }
  if (chosen.size() < kMinDirs) return;
  const int fd = ensure_open(levels.size() - 1);
  if (fd < 0) return;  // the walk meets the failure when it enters one
  std::shared_ptr<void> holder = level.reader ? std::shared_ptr<void>(level.reader) : std::shared_ptr<void>(level.fd);
  auto dirs = std::make_shared<DirBatch>(std::move(holder), fd, level.arena, path.substr(0, level.path_end), depth, plan);
  dirs->reserve(chosen.size());
  for (const std::size_t i : chosen) {
    level.items[i].dir_slot = static_cast<std::ptrdiff_t>(dirs->size());
    dirs->add(level.items[i].offset);
  }
  dirs->seal();
  level.dirs = dirs;
  ahead->submit(dirs);
}

std::expected<DirEntry, int> Walker::Impl::take_listed(Level& level) {
  if (level.reader) return level.reader->next();
  const DirEntry entry = level.buffered.pop();
  if (entry.name.empty() && level.deferred_error != 0) {
    return std::unexpected(std::exchange(level.deferred_error, 0));
  }
  if (entry.type == EntryType::Directory && level.next_child_slot < level.child_slots.size()) {
    listed_child_slot = level.child_slots[level.next_child_slot++];
  } else if (entry.type == EntryType::Regular && level.next_prestat < level.prestats.size()) {
    last_prestat = level.prestats[level.next_prestat++];
  }
  return entry;
}

// Descriptor of the innermost level, opened when it is closed.  Returns
// -errno on failure.  Only the innermost level is ever (re)opened: from the
// nearest open level above it, or else from the start path, one name at a
// time, so no system call sees a path longer than the start or a single name,
// and no link below the start is followed.  The levels opened on the way stay
// open as far as the limit allows (level_to_close picks which), so the walk
// coming back up the same path reopens each level through a few names.
int Walker::Impl::ensure_open(std::size_t index) {
  Level& level = levels[index];
  if (level.is_open()) return level.dir_fd();
  if (level.reopen_error != 0) return -level.reopen_error;
  const auto above = std::ranges::lower_bound(open_levels, index);
  const bool from_start = above == open_levels.begin();
  const std::size_t first = from_start ? 0 : *std::prev(above) + 1;
  int result = from_start ? open_directory(AT_FDCWD, start.c_str(), true) : levels[first - 1].dir_fd();
  for (std::size_t i = first; i <= index && result >= 0; ++i) {
    if (i > 0) {
      scratch.assign(path, levels[i].name_begin, levels[i].path_end - levels[i].name_begin);
      result = open_directory(result, scratch.c_str(), false);
      if (result < 0) break;
    }
    levels[i].fd = std::make_shared<UniqueFd>(result);
    open_levels.insert(std::ranges::upper_bound(open_levels, i), i);
    while (open_levels.size() > options.max_open) evict_one();
  }
  if (result < 0) {
    level.reopen_error = -result;
    return result;
  }
  return level.dir_fd();
}

// The open level to close for room: never the innermost, and otherwise the
// one whose closing leaves the shortest run of closed levels to reopen
// through, for its distance from the innermost level (the outermost among
// equals).  Runs thus lengthen with that distance: a walk that keeps leaving
// and coming back to the levels of a deep path (a chain whose every folder
// holds a branch deeper than the limit, walked down or back up) reopens each
// through a few levels, never from the start.
std::size_t Walker::Impl::level_to_close() const {
  const std::size_t innermost = open_levels.back();
  std::size_t best = 0;
  std::size_t best_run = 0;
  std::size_t best_distance = 0;
  for (std::size_t k = 0; k + 1 < open_levels.size(); ++k) {
    const std::size_t above = k == 0 ? 0 : open_levels[k - 1] + 1;
    const std::size_t run = open_levels[k + 1] - above;
    const std::size_t distance = innermost - open_levels[k];
    if (k == 0 || run * best_distance < best_run * distance) {
      best = k;
      best_run = run;
      best_distance = distance;
    }
  }
  return best;
}

// Closes one open level, keeping the rest of its listing.  Its files not
// read ahead yet are read on demand, through the reopened level, so no
// descriptor outlives the limit for long.
void Walker::Impl::evict_one() {
  const std::size_t k = level_to_close();
  Level& level = levels[open_levels[k]];
  open_levels.erase(open_levels.begin() + static_cast<std::ptrdiff_t>(k));
  const int fd = level.dir_fd();
  // Files of the chunk in hand: what the worker has read, or read now.
  for (std::size_t i = level.next_item; i < level.items.size(); ++i) {
    Level::ChunkItem& item = level.items[i];
    if (item.type != EntryType::Regular || item.prestat) continue;
    if (item.slot >= 0) {
      struct stat st;
      const int error = level.batch->stat(static_cast<std::size_t>(item.slot), st);
      item.prestat = error != 0 ? PreStat{error, 0, 0} : PreStat{0, st.st_mode, st.st_size};
      item.slot = -1;
    } else {
      item.prestat = read_prestat(fd, level.arena->c_str() + item.offset);
    }
  }
  if (level.batch) level.batch->abandon();
  level.batch.reset();
  // A worker already reading its subfolders ahead goes on with a descriptor
  // of its own; one that has not started never will.
  if (level.dirs) level.dirs->let_go_of_directory();
  if (level.reader) {
    for (;;) {
      const auto entry = level.reader->next();
      if (!entry) {
        level.deferred_error = entry.error();
        break;
      }
      if (entry->name.empty()) break;
      level.buffered.push(*entry);
      if (entry->type == EntryType::Regular) {
        scratch.assign(entry->name);
        level.prestats.push_back(read_prestat(fd, scratch.c_str()));
      }
    }
  }
  level.reader.reset();
  level.fd.reset();
}

void Walker::Impl::pop() {
  Level& top = levels.back();
  top.let_go_of_everything();
  // Its chunk space serves the next level: most folders are small, and
  // growing a new one for each costs several allocations.
  if (top.items.capacity() != 0 && spare_items.size() < kSpareItems) {
    top.items.clear();
    spare_items.push_back(std::move(top.items));
  }
  if (top.is_open()) open_levels.pop_back();
  levels.pop_back();
}

Walker::Walker(std::string start, WalkerOptions options)
    : impl_(std::make_unique<Impl>(std::move(start), options)) {}

Walker::~Walker() = default;

std::optional<WalkItem> Walker::next() { return impl_->next(); }

void Walker::skip_contents() { impl_->descend_pending = false; }

void Walker::stop_reading_ahead() {
  if (impl_->ahead) impl_->ahead->stop();
}

std::expected<UniqueFd, WalkError> Walker::open_last_directory() {
  Impl& w = *impl_;
  if (!w.have_last) return std::unexpected(WalkError{std::nullopt, EINVAL});
  if (w.last_depth == 0) {
    const int fd = open_directory(AT_FDCWD, w.path.c_str(), true);
    if (fd < 0) return std::unexpected(w.error_here(-fd));
    return UniqueFd(fd);
  }
  const int dir_fd = w.ensure_open(w.levels.size() - 1);
  if (dir_fd < 0) return std::unexpected(w.error_here(-dir_fd));
  const int fd = open_directory(dir_fd, w.path.c_str() + w.last_name_begin, false);
  if (fd < 0) return std::unexpected(w.error_here(-fd));
  return UniqueFd(fd);
}

std::expected<struct stat, WalkError> Walker::stat_last() {
  Impl& w = *impl_;
  if (!w.have_last) return std::unexpected(WalkError{std::nullopt, EINVAL});
  if (w.last_depth == 0) return w.start_stat;
  if (w.last_prestat) {
    if (w.last_prestat->error != 0) return std::unexpected(w.error_here(w.last_prestat->error));
    struct stat st {};
    st.st_mode = w.last_prestat->mode;
    st.st_size = w.last_prestat->size;
    return st;
  }
  if (w.last_batch != nullptr) {
    struct stat st;
    if (const int error = w.last_batch->stat(static_cast<std::size_t>(w.last_slot), st); error != 0) {
      return std::unexpected(w.error_here(error));
    }
    return st;
  }
  const int dir_fd = w.ensure_open(w.levels.size() - 1);
  if (dir_fd < 0) return std::unexpected(w.error_here(-dir_fd));
  struct stat st;
  if (::fstatat(dir_fd, w.path.c_str() + w.last_name_begin, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(w.error_here(errno));
  }
  return st;
}

}  // namespace vardlune_lite
