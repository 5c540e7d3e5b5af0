#include "scan/walker.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "base/locations.h"
#include "base/os_error.h"
#include "base/path_text.h"
#include "base/unique_fd.h"
#include "scan/buffered_listing.h"
#include "scan/read_ahead.h"

namespace vardlune_lite {

std::string WalkError::text() const {
  if (!path) return os_error_text(error_number);
  return "IO error for operation on " + lossy_text(*path) + ": " + os_error_text(error_number);
}

// One directory on the way from the start to the entry reported last.  While
// its listing comes from the system it holds a reader; once closed to make
// room, or when its listing was read ahead, the rest of its listing lives in
// `buffered` and the directory is (re)opened (as a bare descriptor in `fd`)
// only when a child must be opened or stat'ed through it.  With read_ahead,
// `ahead` holds the walk's side of reading ahead in it.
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
    LevelAhead ahead;

    bool is_open() const { return reader != nullptr || (fd && fd->get() >= 0); }
    int dir_fd() const { return reader ? reader->fd() : fd->get(); }
  };

  Impl(std::string start_path, WalkerOptions walker_options)
      : start(std::move(start_path)), options(std::move(walker_options)) {
    // A reopen holds a parent and a child at once, so two is the floor.
    options.max_open = std::max<std::size_t>(options.max_open, 2);
    levels.reserve(32);
    if (options.read_ahead)
      ahead = ReadAhead::start(options.folder_action, options.max_depth, options.reader);
  }
  ~Impl() {
    ahead.reset();
    for (Level& level : levels) level.ahead.let_go_of_everything();
  }

  std::optional<WalkItem> next();
  WalkItem report_start();
  std::optional<WalkError> descend();
  bool still_there(ReadAheadListing& listing);
  std::expected<DirEntry, int> take_entry(Level& level);
  std::expected<DirEntry, int> take_listed(Level& level);
  std::expected<DirEntry, int> take_chunked(Level& level);
  class LevelSource;
  std::expected<int, int> ensure_open(std::size_t index);
  std::size_t level_to_close() const;
  void evict_one();
  void pop();

  WalkError error_here(int error_number) const { return WalkError{path, error_number}; }
  std::string_view path_of(const Level& level) const {
    return std::string_view(path).substr(0, level.path_end);
  }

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
  AheadNote last;                    // what was read before the walk took the entry reported last
  std::unique_ptr<ReadAhead> ahead;  // last: its worker stops before the levels go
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
    return WalkEntry{path, std::string_view(path).substr(last_name_begin), last_depth, type, last.action};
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
  return WalkEntry{path, name, 0, type, std::nullopt};
}

// Opens the directory reported last (path holds its path) as a new level.
std::optional<WalkError> Walker::Impl::descend() {
  int parent_fd = AT_FDCWD;
  const char* name = path.c_str();
  const bool is_start = levels.empty();
  if (!is_start) {
    if (auto listing = last.take_listing(); listing && still_there(*listing)) {
      Level level;
      level.buffered = std::move(listing->entries);
      level.prestats = std::move(listing->prestats);
      level.deferred_error = listing->list_error;
      level.ahead.adopt_plan(*listing);
      level.path_end = path.size();
      level.name_begin = last_name_begin;
      level.depth = last_depth;
      levels.push_back(std::move(level));
      return std::nullopt;  // opened only if a child needs it
    }
  }
  if (!is_start) {
    const auto parent = ensure_open(levels.size() - 1);
    if (!parent) return error_here(parent.error());
    parent_fd = *parent;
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

// Whether the directory reported last is still the one whose listing was
// read ahead (else the walk opens it itself, as it would without reading
// ahead: a folder moved away since is an error, a new one is read anew).
// Looked up from the nearest open level, so no level is reopened for it,
// unless that path is too long.  A folder that could not be opened ahead is
// opened again here, for the failure of the moment.
bool Walker::Impl::still_there(ReadAheadListing& listing) {
  const bool there = listing.open_error == 0 && [&] {
    const std::size_t nearest = open_levels.empty() ? 0 : open_levels.back() + 1;
    const std::size_t from = nearest < levels.size() ? levels[nearest].name_begin : last_name_begin;
    int dir_fd = open_levels.empty() ? -1 : levels[nearest - 1].dir_fd();
    const char* name = path.c_str() + from;
    if (dir_fd < 0 || path.size() - from >= PATH_MAX) {
      dir_fd = ensure_open(levels.size() - 1).value_or(-1);
      name = path.c_str() + last_name_begin;
    }
    struct stat st;
    return dir_fd >= 0 && ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
           st.st_dev == listing.dev && st.st_ino == listing.ino;
  }();
  if (!there) listing.let_go_of_children();
  return there;
}

// The walk's side of a level whose listing goes to the worker in chunks.
class Walker::Impl::LevelSource final : public ChunkSource {
 public:
  LevelSource(Impl& walk, Level& level) : walk_(walk), level_(level) {}
  std::expected<DirEntry, int> next(std::optional<PreStat>& prestat) override {
    auto entry = walk_.take_listed(level_);
    prestat = std::exchange(walk_.last.prestat, {});
    return entry;
  }
  std::optional<std::pair<std::shared_ptr<void>, int>> open() override {
    const auto fd = walk_.ensure_open(walk_.levels.size() - 1);
    if (!fd) return std::nullopt;
    std::shared_ptr<void> holder =
        level_.reader ? std::shared_ptr<void>(level_.reader) : std::shared_ptr<void>(level_.fd);
    return std::pair{std::move(holder), *fd};
  }
  std::shared_ptr<DirReader> reader() const override { return level_.reader; }

 private:
  Impl& walk_;
  Level& level_;
};

std::expected<DirEntry, int> Walker::Impl::take_entry(Level& level) {
  last.clear();
  // A listing read ahead with its subfolders planned is all in memory:
  // nothing to hand to the worker, so no chunks.
  if (!ahead || !level.ahead.chunked()) return take_listed(level);
  return take_chunked(level);
}

std::expected<DirEntry, int> Walker::Impl::take_chunked(Level& level) {
  LevelSource source(*this, level);
  return level.ahead.take(*ahead, source, path_of(level), level.depth + 1, last);
}

std::expected<DirEntry, int> Walker::Impl::take_listed(Level& level) {
  if (level.reader) return level.reader->next();
  const DirEntry entry = level.buffered.pop();
  if (entry.name.empty() && level.deferred_error != 0) {
    return std::unexpected(std::exchange(level.deferred_error, 0));
  }
  if (entry.type == EntryType::Directory) {
    level.ahead.note_subfolder(last);
  } else if (entry.type == EntryType::Regular && level.next_prestat < level.prestats.size()) {
    last.prestat = level.prestats[level.next_prestat++];
  }
  return entry;
}

// Descriptor of the innermost level, opened when it is closed; an errno
// value on failure.  Only the innermost level is ever (re)opened: from the
// nearest open level above it, or else from the start path, one name at a
// time, so no system call sees a path longer than the start or a single name,
// and no link below the start is followed.  The levels opened on the way stay
// open as far as the limit allows (level_to_close picks which), so the walk
// coming back up the same path reopens each level through a few names.
std::expected<int, int> Walker::Impl::ensure_open(std::size_t index) {
  Level& level = levels[index];
  if (level.is_open()) return level.dir_fd();
  if (level.reopen_error != 0) return std::unexpected(level.reopen_error);
  const auto above = std::ranges::lower_bound(open_levels, index);
  const bool from_start = above == open_levels.begin();
  const std::size_t first = from_start ? 0 : *std::prev(above) + 1;
  // Each level opened stays the innermost open one until the next is, so
  // making room never closes the parent of the next open.
  int parent_fd = from_start ? AT_FDCWD : levels[first - 1].dir_fd();
  for (std::size_t i = first; i <= index; ++i) {
    if (i > 0) scratch.assign(path, levels[i].name_begin, levels[i].path_end - levels[i].name_begin);
    auto opened = i == 0 ? open_directory(AT_FDCWD, start.c_str(), true)
                         : open_directory(parent_fd, scratch.c_str(), false);
    if (!opened) {
      level.reopen_error = opened.error();
      return std::unexpected(opened.error());
    }
    levels[i].fd = std::make_shared<UniqueFd>(std::move(*opened));
    parent_fd = levels[i].fd->get();
    open_levels.insert(std::ranges::upper_bound(open_levels, i), i);
    while (open_levels.size() > options.max_open) evict_one();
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
  level.ahead.before_closing(fd);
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
  top.ahead.let_go_of_everything();
  // Its chunk space serves the next level: most folders are small, and
  // growing a new one for each costs several allocations.
  if (ahead) top.ahead.recycle(*ahead);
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
    auto fd = open_directory(AT_FDCWD, w.path.c_str(), true);
    if (!fd) return std::unexpected(w.error_here(fd.error()));
    return std::move(*fd);
  }
  const auto dir_fd = w.ensure_open(w.levels.size() - 1);
  if (!dir_fd) return std::unexpected(w.error_here(dir_fd.error()));
  auto fd = open_directory(*dir_fd, w.path.c_str() + w.last_name_begin, false);
  if (!fd) return std::unexpected(w.error_here(fd.error()));
  return std::move(*fd);
}

std::expected<struct stat, WalkError> Walker::stat_last() {
  Impl& w = *impl_;
  if (!w.have_last) return std::unexpected(WalkError{std::nullopt, EINVAL});
  if (w.last_depth == 0) return w.start_stat;
  if (w.last.prestat) {
    if (w.last.prestat->error != 0) return std::unexpected(w.error_here(w.last.prestat->error));
    struct stat st {};
    st.st_mode = w.last.prestat->mode;
    st.st_size = w.last.prestat->size;
    return st;
  }
  if (w.last.has_file()) {
    struct stat st;
    if (const int error = w.last.stat(st); error != 0) {
      return std::unexpected(w.error_here(error));
    }
    return st;
  }
  const auto dir_fd = w.ensure_open(w.levels.size() - 1);
  if (!dir_fd) return std::unexpected(w.error_here(dir_fd.error()));
  struct stat st;
  if (::fstatat(*dir_fd, w.path.c_str() + w.last_name_begin, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(w.error_here(errno));
  }
  return st;
}

}  // namespace vardlune_lite
