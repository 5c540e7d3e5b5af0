// The directory walker the scan uses.  Depth first, a directory reported
// before its contents, entries in the order the file system lists them.
//
// Contract (the same with read_ahead on or off):
//  - the start is reported at depth 0 (following it if it is a link); nothing
//    deeper than max_depth is reported, and a directory at max_depth is never
//    opened;
//  - links below the start are reported as links, never followed;
//  - only directories are ever opened (O_DIRECTORY | O_NOFOLLOW), and at most
//    max_open of them at once (kAheadDescriptors more while the read_ahead
//    worker reads ahead: the folder it is in and the one it opens, or the
//    folder of a batch of files it finishes); deeper trees are handled by
//    buffering the listing of an open directory, with the metadata of its
//    remaining regular files read before it is closed, and reopening by
//    components (from the nearest open directory) only to open a child, so
//    paths longer than PATH_MAX work; the directories kept open thin out
//    with the distance from the innermost, so a deep chain costs linear
//    time even when each of its folders holds a branch deeper than max_open;
//  - skip_contents() drops the contents of the directory reported last;
//  - failures are items, not exceptions: listing failures name the directory,
//    metadata failures name the file.
// Not thread-safe; one walker belongs to one scan (with read_ahead it runs
// one helper thread of its own, invisible to the caller; when that thread
// cannot be started, the walk reads everything itself).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/unique_fd.h"
#include "platform/dir_reader.h"
#include "rules/directory_rules.h"

namespace vardlune_lite {

// What the caller does with a listed subdirectory (see WalkerOptions).
using FolderActionFn =
    std::function<std::optional<DirectoryAction>(std::string_view path, std::uint64_t depth)>;

// Descriptors the read_ahead worker may hold beside the walk's max_open.
inline constexpr std::size_t kAheadDescriptors = 2;

struct WalkerOptions {
  std::uint64_t max_depth = UINT64_MAX;
  std::size_t max_open = 10;  // values below 2 count as 2: a reopen holds a parent and a child
  DirReaderKind reader = DirReaderKind::Native;
  // Read ahead of the walk, on a thread of the walker's own, so that
  // stat_last() and entering a folder mostly find the work done.  Same
  // results.
  bool read_ahead = false;
  // With read_ahead: what the caller does with a listed subdirectory (asked
  // with its path and depth; nothing when it cannot tell cheaply).  Those it
  // descends into may be read ahead whole, their listings and their files'
  // metadata, and their own subdirectories in turn.  Asked at most once per
  // subdirectory, on the walking thread or on the worker's, which has a
  // copy of its own (so a copy must not share mutable state); the answer
  // comes with the directory's entry, so the caller decides once.  It must
  // answer Descend only for directories whose contents the caller walks.
  // Unset: only files' metadata is read ahead.  Same results either way.
  FolderActionFn folder_action = nullptr;
};

struct WalkEntry {
  std::string_view path;  // full path bytes; valid until the next call to next()
  std::string_view name;  // last component; same lifetime
  std::uint64_t depth = 0;
  EntryType type = EntryType::Unknown;  // as listed, links not followed; never Unknown
  // For a directory: folder_action's answer, when reading ahead asked it.
  std::optional<DirectoryAction> action;
};

struct WalkError {
  std::optional<std::string> path;  // the path the error concerns, when there is one
  int error_number = 0;
  // "IO error for operation on {path}: {os text}" or the os text alone.
  std::string text() const;
};

using WalkItem = std::variant<WalkEntry, WalkError>;

class Walker {
 public:
  Walker(std::string start, WalkerOptions options);
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The next item, or nullopt when the walk is over.
  std::optional<WalkItem> next();

  // Do not descend into the directory reported last.  No effect otherwise.
  void skip_contents();

  // Metadata of the entry reported last, not following links, read relative
  // to its open parent directory; for a file whose directory was closed to
  // make room, or whose listing was read ahead, the type and size read then
  // (the only fields then filled in).
  // For the start it is the metadata read when the start was reported, which
  // follows a link like the walk does.  A failure names that entry; with no
  // entry reported last it is EINVAL naming nothing.
  std::expected<struct stat, WalkError> stat_last();

  // Ends the read_ahead worker for the rest of the walk (waiting for it):
  // everything is then read on the walking thread.  Same results.
  void stop_reading_ahead();

  // The directory reported last, opened relative to its open parent without
  // following a link (never a non-directory), for work that must act on
  // exactly the directory the walk met.  Failures name that entry.
  std::expected<UniqueFd, WalkError> open_last_directory();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vardlune_lite
