// A deterministic, home-like test tree for the scan benchmarks: Desktop,
// Documents, Downloads, Pictures, Movies, Music, code projects under
// Developer, Library and hidden folders, many small files of varied logical
// lengths.  The same seed, entry count and profile give the same tree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tree_writer.h"

namespace vardlune_lite {

enum class TreeProfile {
  Walk,       // nothing the scan measures with du: the pure walk
  Realistic,  // the same kinds of folders plus node_modules, .git, caches, build output
};

std::optional<TreeProfile> parse_tree_profile(std::string_view name);

struct HomeTreeOptions {
  std::string root;  // created; if it exists it must be an empty folder
  std::uint64_t seed = 1;
  std::uint64_t entries = 200000;  // about this many entries below the root
  TreeProfile profile = TreeProfile::Walk;
};

// Writes the tree and returns its figures.  Never removes or overwrites
// anything: a non-empty `root` is refused.
std::expected<TreeStats, std::string> make_home_tree(const HomeTreeOptions& options);

}  // namespace vardlune_lite
