// Holding the folder of an approved item open, so that everything after the
// check acts on that folder and never resolves the item's path again.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace vardlune_lite {

struct HeldParent {
  UniqueFd folder;   // the folder that holds the item
  std::string leaf;  // the item's name in it
};

// Opens the folder that holds the canonical path `path` one component at a
// time from "/", refusing any symbolic link on the way: the errno is ELOOP or
// ENOTDIR for a link, another errno when a folder cannot be opened.
std::expected<HeldParent, int> hold_parent_folder(std::string_view path);

// The folder part of the canonical path `path` ("/" for an item in "/").
std::string_view parent_path_of(std::string_view path);

// The top folder of the volume that holds the open folder `folder`: its
// highest ancestor on the same device, found through "..", never through a
// path.  Held with kHeldFolderFlags.
std::expected<UniqueFd, int> volume_top(int folder);

// The length of the folder part of `path` that is the open folder `folder`
// itself (same device and inode), looked at from the item outwards; nothing
// when no folder on the way is that folder any more.  Only for the text of
// records and messages: nothing is done through the path it finds.
std::optional<std::size_t> prefix_naming(int folder, std::string_view path);

}  // namespace vardlune_lite
