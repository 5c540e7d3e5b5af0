#include "scan/walker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/os_error.h"
#include "scan/buffered_listing.h"
#include "scan/path_text.h"

namespace vardlune_lite {
namespace {

// Owns one directory descriptor that was reopened without a reader.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

std::string_view last_component(std::string_view path) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  return name.empty() ? path : name;
}

}  // namespace

std::string WalkError::text() const {
  if (!path) return os_error_text(error_number);
  return "IO error for operation on " + lossy_text(*path) + ": " + os_error_text(error_number);
}

// One directory on the way from the start to the entry reported last.  While
// its listing comes from the system it holds a reader; once closed to make
// room, the rest of its listing lives in `buffered` and the directory is
// reopened (as a bare descriptor in `fd`) only when a child must be opened or
// stat'ed through it.
struct Walker::Impl {
  struct Level {
    std::unique_ptr<DirReader> reader;
    Fd fd;
    BufferedListing buffered;
    std::size_t path_end = 0;    // the directory's path is path[0, path_end)
    std::size_t name_begin = 0;  // its own name is path[name_begin, path_end)
    std::uint64_t depth = 0;
    int deferred_error = 0;  // listing failure met while buffering
    int reopen_error = 0;    // reopening failed; later uses fail alike

    bool is_open() const { return reader != nullptr || fd.get() >= 0; }
    int dir_fd() const { return reader ? reader->fd() : fd.get(); }
  };

  Impl(std::string start_path, WalkerOptions walker_options)
      : start(std::move(start_path)), options(walker_options) {
    // A reopen holds a parent and a child at once, so two is the floor.
    options.max_open = std::max<std::size_t>(options.max_open, 2);
    levels.reserve(32);
  }

  std::optional<WalkItem> next();
  WalkItem report_start();
  std::optional<WalkError> descend();
  std::expected<DirEntry, int> take_entry(Level& level);
  int ensure_open(std::size_t index);
  void evict_oldest();
  void pop();

  WalkError error_here(int error_number) const { return WalkError{path, error_number}; }

  const std::string start;
  WalkerOptions options;
  std::string path;  // the entry reported last; every level's path is a prefix of it
  std::vector<Level> levels;
  // Levels holding a descriptor.  They are always the innermost ones (the
  // oldest is evicted first, reopening happens only at the innermost level).
  std::size_t open_count = 0;
  bool started = false;
  bool descend_pending = false;  // the entry reported last is a directory to walk into
  bool have_last = false;        // the item reported last is an entry
  std::size_t last_name_begin = 0;
  std::uint64_t last_depth = 0;
  struct stat start_stat {};
  std::string scratch;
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
  if (!is_start) {
    parent_fd = ensure_open(levels.size() - 1);
    if (parent_fd < 0) return error_here(-parent_fd);
    name += last_name_begin;
    while (open_count >= options.max_open) evict_oldest();
  }
  auto reader = open_dir_reader(parent_fd, name, is_start, options.reader);
  if (!reader) return error_here(reader.error());
  Level level;
  level.reader = std::move(*reader);
  level.path_end = path.size();
  level.name_begin = is_start ? 0 : last_name_begin;
  level.depth = last_depth;
  levels.push_back(std::move(level));
  ++open_count;
  return std::nullopt;
}

std::expected<DirEntry, int> Walker::Impl::take_entry(Level& level) {
  if (level.reader) return level.reader->next();
  const DirEntry entry = level.buffered.pop();
  if (entry.name.empty() && level.deferred_error != 0) {
    return std::unexpected(std::exchange(level.deferred_error, 0));
  }
  return entry;
}

// Descriptor of the innermost level, reopened when it was closed.  Returns
// -errno on failure.  Only the innermost level is ever reopened, and when it
// is closed every level is, so the reopen starts from the start path and
// goes down one name at a time: no system call sees a path longer than the
// start or a single name, and no link below the start is followed.
int Walker::Impl::ensure_open(std::size_t index) {
  Level& level = levels[index];
  if (level.is_open()) return level.dir_fd();
  if (level.reopen_error != 0) return -level.reopen_error;
  int result = open_directory(AT_FDCWD, start.c_str(), true);
  for (std::size_t i = 1; i <= index && result >= 0; ++i) {
    const Fd parent(result);
    scratch.assign(path, levels[i].name_begin, levels[i].path_end - levels[i].name_begin);
    result = open_directory(parent.get(), scratch.c_str(), false);
  }
  if (result < 0) {
    level.reopen_error = -result;
    return result;
  }
  level.fd = Fd(result);
  ++open_count;
  return level.dir_fd();
}

// Closes the outermost open level, keeping the rest of its listing.
void Walker::Impl::evict_oldest() {
  Level& level = levels[levels.size() - open_count];
  if (level.reader) {
    for (;;) {
      const auto entry = level.reader->next();
      if (!entry) {
        level.deferred_error = entry.error();
        break;
      }
      if (entry->name.empty()) break;
      level.buffered.push(*entry);
    }
    level.reader.reset();
  }
  level.fd.reset();
  --open_count;
}

void Walker::Impl::pop() {
  if (levels.back().is_open()) --open_count;
  levels.pop_back();
}

Walker::Walker(std::string start, WalkerOptions options)
    : impl_(std::make_unique<Impl>(std::move(start), options)) {}

Walker::~Walker() = default;

std::optional<WalkItem> Walker::next() { return impl_->next(); }

void Walker::skip_contents() { impl_->descend_pending = false; }

std::expected<struct stat, WalkError> Walker::stat_last() {
  Impl& w = *impl_;
  if (!w.have_last) return std::unexpected(WalkError{std::nullopt, EINVAL});
  if (w.last_depth == 0) return w.start_stat;
  const int dir_fd = w.ensure_open(w.levels.size() - 1);
  if (dir_fd < 0) return std::unexpected(w.error_here(-dir_fd));
  struct stat st;
  if (::fstatat(dir_fd, w.path.c_str() + w.last_name_begin, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(w.error_here(errno));
  }
  return st;
}

}  // namespace vardlune_lite
