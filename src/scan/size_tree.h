// The size tree of one scan: the largest things under the home folder, down
// into every folder the walk entered, in a bounded number of nodes.
//
// The scan hands every counted thing over in walk order (a folder it enters,
// a file, a folder it measures whole); a folder is summed up when the walk
// leaves it, and only its largest children (with their own kept children)
// live on, so memory follows the bound, not the size of the home.  Measured
// folders may get their size later, from another thread's tool: the builder
// then holds what comes after them until the size is known, so it sees the
// same sequence in the same order however the tools finish, and builds the
// same tree.
//
// Not thread-safe: one builder belongs to one scan's walking thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/scan_report.h"

namespace vardlune_lite {

// A node is kept when it is among the largest this many children of its folder...
inline constexpr std::size_t kSizeTreeTopChildren = 20;
// ...or holds at least 1/this of the home folder's bytes (0.1%);
inline constexpr std::uint64_t kSizeTreeShareDivisor = 1000;
// at most this many nodes in all, the home folder's included.
inline constexpr std::size_t kSizeTreeMaxNodes = 20000;
// Nodes deeper than this below the home folder are summed in their ancestor
// at this depth: every pass over the tree may then recurse, and no page goes
// deeper anyway.
inline constexpr std::uint64_t kSizeTreeMaxDepth = 128;

class SizeTreeBuilder {
 public:
  // `root` is the scanned folder's path (raw bytes).
  explicit SizeTreeBuilder(std::string root);

  // Walker depths: the root is 0.  A depth-0 file makes the root a file.
  void add_folder(std::uint64_t depth, std::string_view name);
  void add_file(std::uint64_t depth, std::string_view name, std::uint64_t bytes);
  // A folder measured whole whose size comes later through measured(id, ...).
  void add_measured(std::uint64_t depth, std::string_view name, std::size_t id);
  // The size of measure `id`, or nothing when it could not be measured (then
  // it counts nowhere, as in the totals).
  void measured(std::size_t id, std::optional<std::uint64_t> bytes);

  // Things handed over but held until an earlier measure's size comes.
  std::size_t backlog() const { return backlog_.size(); }

  // The tree of everything handed over; measures not yet answered count as
  // failed.  Call once.
  SizeTreeNode finish();

 private:
  struct Node {
    std::string name;  // raw bytes
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t child_count = 0;  // every child counted, kept or not
    std::size_t held = 1;           // nodes in this subtree, itself included
    SizeTreeKind kind = SizeTreeKind::Dir;
    bool valid_name = true;      // name is valid UTF-8 (its text is itself)
    std::vector<Node> children;  // the children still in the running
  };
  struct Frame {
    Node node;
    // The 20th child's bytes at the last cut: a smaller child cannot be
    // kept unless its share is (which is checked too).
    std::uint64_t floor = 0;
    std::size_t cut_at = 0;
  };
  enum class EventKind { Folder, File, Measured };
  struct Event {
    EventKind kind;
    std::uint64_t depth;
    std::string name;
    std::uint64_t value;  // bytes of a file, id of a measure
  };

  void handle(Event event);
  void apply(const Event& event, std::optional<std::uint64_t> measured_bytes);
  void drain();
  void leave_to(std::uint64_t depth);
  void close_top();
  void add_leaf(std::uint64_t depth, std::string_view name, std::uint64_t bytes, SizeTreeKind kind);
  void add_child(Frame& parent, Node child);
  void cut(Frame& frame, std::uint64_t total);
  void bound(std::size_t keep);
  static bool ranks_before(const Node& a, const Node& b);

  std::string root_;
  std::vector<Frame> frames_;  // frames_[d] is the open folder at depth d
  std::uint64_t counted_ = 0;  // bytes handed over so far: a floor for the home's total
  std::size_t held_ = 1;       // nodes alive in frames_ and below
  bool root_is_file_ = false;
  std::deque<Event> backlog_;
  std::unordered_map<std::size_t, std::optional<std::uint64_t>> results_;
};

}  // namespace vardlune_lite
