// What a file-system test reads back to prove what moved: contents and
// inode numbers, both looked up without following a final link.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vardlune_lite::testing {

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The inode of `path` itself (lstat), or 0 when there is nothing there.
ino_t inode_of(const std::string& path);

}  // namespace vardlune_lite::testing
