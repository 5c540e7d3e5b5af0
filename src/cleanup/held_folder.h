// Holding the folder of an approved item open, so that everything after the
// check acts on that folder and never resolves the item's path again.
#pragma once

#include <expected>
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

}  // namespace vardlune_lite
