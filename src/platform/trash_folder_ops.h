// The few folder operations whose system calls differ between Linux and
// macOS, for the move to the Trash.  CMake picks trash_folder_ops_linux.cc or
// trash_folder_ops_macos.cc.  Everything here works on held descriptors, so
// no path string is resolved again once a folder has been opened.
//
// A failure is the errno value, as everywhere on this floor.
#pragma once

#include <expected>

#include "base/unique_fd.h"

namespace vardlune_lite {

// open(2) flags for holding a folder while walking to it: never follows a
// link, and needs no read permission where the system allows that.
extern const int kHeldFolderFlags;

// Renames `from_name` in `from_dir` to `to_name` in `to_dir`, failing with
// EEXIST instead of replacing an item that already has the new name.
std::expected<void, int> rename_no_replace(int from_dir, const char* from_name, int to_dir,
                                           const char* to_name);

// A new file in `dir` that has no name yet (mode 0600, open for writing).
// Fails (ENOTSUP, EOPNOTSUPP, EISDIR, ...) where the system or the file
// system has no such files.
std::expected<UniqueFd, int> open_unnamed_file(int dir);

// Gives the unnamed file `fd` the name `name` in `dir`, failing with EEXIST
// when the name is taken.
std::expected<void, int> name_unnamed_file(int fd, int dir, const char* name);

}  // namespace vardlune_lite
