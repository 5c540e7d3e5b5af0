// Writes a synthetic tree on disk and keeps the figures that a scan of it
// should show.  Every directory is classified with the scan's own rules as
// it is made, so the figures say what the walk reads, what it measures whole
// with du and what it leaves out.  Files are sparse: a logical length costs
// no disk blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite {

// How the scan meets an entry: read by the walk, below a folder it leaves
// out, or below a folder it measures whole.
enum class Region : std::uint8_t { Walked, Skipped, Measured };

struct TreeStats {
  std::uint64_t entries = 0;  // below the root (the root itself not counted)
  std::uint64_t files = 0;
  std::uint64_t dirs = 0;
  std::uint64_t links = 0;
  std::uint64_t bytes = 0;  // logical lengths of all files
  std::uint64_t max_depth = 0;
  // What the scan sees with no entry or depth limit in its way:
  std::uint64_t scan_entries = 1;   // walker entries, the root included
  std::uint64_t scan_files = 0;     // totalFiles
  std::uint64_t scan_dirs = 0;      // totalDirs: folders walked into plus folders measured
  std::uint64_t scan_bytes = 0;     // bytes of the files it counts (measured folders not included)
  std::uint64_t measured_dirs = 0;  // one du child each
  std::uint64_t measured_entries = 0;
  std::uint64_t skipped_dirs = 0;
  std::uint64_t skipped_entries = 0;
};

// A folder made by the writer; plain value, copied freely.
struct TreeDir {
  std::string rel;  // path below the root, "" for the root
  std::uint64_t depth = 0;
  Region region = Region::Walked;
};

// Single-threaded.  After the first failure every call does nothing and
// error() names it, so a caller checks once at the end.
class TreeWriter {
 public:
  // `root` must exist; the writer only adds below it.
  explicit TreeWriter(std::string root) : root_(std::move(root)) {}

  TreeDir root() const { return TreeDir{}; }
  TreeDir dir(const TreeDir& parent, std::string_view name);
  void file(const TreeDir& parent, std::string_view name, std::uint64_t size);
  void link(const TreeDir& parent, std::string_view name, std::string_view target);

  const TreeStats& stats() const { return stats_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::string full_path(const TreeDir& parent, std::string_view name) const;
  void count_entry(const TreeDir& parent);
  void fail(const std::string& path);

  std::string root_;
  TreeStats stats_;
  std::optional<std::string> error_;
};

}  // namespace vardlune_lite
