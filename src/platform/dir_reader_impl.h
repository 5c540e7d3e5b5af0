// Pieces shared by the directory reader implementations (defined in
// dir_reader_posix.cc); not for use outside src/platform.
#pragma once

#include <dirent.h>

#include <expected>
#include <memory>

#include "platform/dir_reader.h"

namespace vardlune_lite {

// The readdir-based reader; open_dir_reader dispatches to it for
// DirReaderKind::Readdir, and for every kind where no native reader exists.
std::expected<std::unique_ptr<DirReader>, int> open_readdir_reader(int parent_fd, const char* name,
                                                                   bool follow_link);

// The type of `name` in `dir_fd`, not following a link; Unknown when it can
// no longer be examined (typically: it vanished since it was listed).
EntryType entry_type_at(int dir_fd, const char* name);

// d_type as the listing gave it; DT_UNKNOWN (some file systems never fill it
// in) costs one fstatat.
inline EntryType type_from_dirent(unsigned char d_type, int dir_fd, const char* name) {
  switch (d_type) {
    case DT_DIR:
      return EntryType::Directory;
    case DT_REG:
      return EntryType::Regular;
    case DT_LNK:
      return EntryType::Symlink;
    case DT_UNKNOWN:
      return entry_type_at(dir_fd, name);
    default:
      return EntryType::Other;
  }
}

inline bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace vardlune_lite
