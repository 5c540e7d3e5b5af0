// Reading one directory's entries: platform code.  dir_reader_linux.cc uses
// getdents64 on Linux; dir_reader_readdir.cc is the portable readdir version
// used on macOS and other systems (also built and tested on Linux).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace vardlune_lite {

// File type as the listing reports it, never following links.
enum class EntryType : std::uint8_t { Unknown, Directory, Regular, Symlink, Other };

struct DirEntry {
  std::string_view name;  // valid until the next call to next()
  // Unknown only when the listing gave no type and the entry could no longer
  // be examined (it vanished after it was listed).
  EntryType type = EntryType::Unknown;
  // The inode number the listing gives (0 when unknown): the entry's own,
  // except for a mount point, whose listing names the folder beneath.
  std::uint64_t ino = 0;
};

// An open directory.  Owns one file descriptor opened with O_DIRECTORY |
// O_NOFOLLOW, so nothing but a directory is ever opened.  Passive: the caller
// pulls entries; "." and ".." are never returned.
class DirReader {
 public:
  virtual ~DirReader() = default;
  // Next entry, an empty optional-like result (name empty) at the end, or an
  // errno value on failure.
  virtual std::expected<DirEntry, int> next() = 0;
  virtual int fd() const = 0;
};

enum class DirReaderKind { Native, Readdir };

// Opens `name` relative to `parent_fd` (AT_FDCWD for an absolute or cwd path).
// follow_link: whether a symbolic link at `name` may be followed (only the
// walk's start follows one).  Returns errno on failure.
std::expected<std::unique_ptr<DirReader>, int> open_dir_reader(int parent_fd, const char* name,
                                                               bool follow_link,
                                                               DirReaderKind kind = DirReaderKind::Native);

// A bare descriptor of the directory `name` relative to `parent_fd`, opened
// as the readers open theirs (never a non-directory, a link only when
// follow_link).  Returns errno on failure.
std::expected<UniqueFd, int> open_directory(int parent_fd, const char* name, bool follow_link);

// The type that a file mode (st_mode) describes.
EntryType entry_type_from_mode(mode_t mode);

}  // namespace vardlune_lite
