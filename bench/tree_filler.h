// Fills folders of a synthetic tree to an entry budget in a given style
// (home_vocab.h): names drawn from word lists and made unique per folder,
// files of the style's kinds, subfolders split with skewed random shares.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "home_vocab.h"
#include "rng.h"
#include "tree_writer.h"

namespace vardlune_lite {

// Owns the random stream, so the order of calls decides the tree: the same
// calls with the same seed make the same tree.  Single-threaded.
class TreeFiller {
 public:
  TreeFiller(TreeWriter& writer, std::uint64_t seed) : writer_(writer), rng_(seed) {}

  Rng& rng() { return rng_; }
  TreeWriter& writer() { return writer_; }

  // `stem` + `extension`, or with " 2", " 3", ... after the stem when the
  // folder already holds that name (names made through this filler only).
  std::string unique(const TreeDir& parent, std::string_view stem, std::string_view extension = {});
  TreeDir dir(const TreeDir& parent, std::string_view name) {
    return writer_.dir(parent, unique(parent, name));
  }
  void file(const TreeDir& parent, std::string_view name, std::uint64_t size) {
    writer_.file(parent, unique(parent, name), size);
  }

  // Makes exactly `budget` entries below `dir`.
  void fill(const TreeDir& dir, std::uint64_t budget, const FolderStyle& style) {
    fill_level(dir, budget, 0, style);
  }
  // A folder `name` in `parent` holding budget - 1 entries (nothing at 0).
  void fill_in(const TreeDir& parent, std::string_view name, std::uint64_t budget, const FolderStyle& style);

  // Random shares of `total` over `parts` (at least 1), skewed so that some
  // are several times their siblings, as folders in a real home are.
  std::vector<std::uint64_t> split(std::uint64_t total, std::size_t parts);

 private:
  using Names = std::unordered_set<std::string>;

  void fill_level(const TreeDir& dir, std::uint64_t budget, unsigned depth, const FolderStyle& style);
  void files(const TreeDir& dir, std::uint64_t count, const FolderStyle& style, Names& names);
  const FileKind& pick_kind(std::span<const FileKind> kinds);
  static std::string unique_in(Names& names, std::string_view stem, std::string_view extension);

  TreeWriter& writer_;
  Rng rng_;
  // Names made so far in folders that several callers add to, by folder
  // path; the inner folders of a fill keep theirs only while they are filled.
  std::map<std::string, Names> names_;
};

}  // namespace vardlune_lite
