#include "scan/size_tree.h"

#include <algorithm>

#include "base/locations.h"
#include "base/path_text.h"
#include "base/saturating_add.h"

namespace vardlune_lite {
namespace {

// A folder's children are cut back to the kept ones whenever their number
// doubles since the last cut, starting here.
constexpr std::size_t kFirstCut = 64;

// While the walk goes on, the home's total is not known yet: every node that
// may still reach the share is kept, and the tree as a whole is cut back to
// kKeepWhileWalking nodes, largest first, whenever it passes kHeldLimit.
constexpr std::size_t kHeldLimit = 2 * kSizeTreeMaxNodes;
constexpr std::size_t kKeepWhileWalking = kSizeTreeMaxNodes + kSizeTreeMaxNodes / 2;

bool has_share(std::uint64_t bytes, std::uint64_t total) {
  return static_cast<u128>(bytes) * kSizeTreeShareDivisor >= total;
}

std::string join(const std::string& parent, std::string_view name) {
  std::string path = parent;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

SizeTreeBuilder::SizeTreeBuilder(std::string root) : root_(std::move(root)) {
  Frame frame;
  frame.cut_at = kFirstCut;
  frames_.push_back(std::move(frame));
}

void SizeTreeBuilder::add_folder(std::uint64_t depth, std::string_view name) {
  handle(Event{EventKind::Folder, depth, std::string(name), 0});
}

void SizeTreeBuilder::add_file(std::uint64_t depth, std::string_view name, std::uint64_t bytes) {
  // Most files come while nothing is held: no copy of the name then.
  if (backlog_.empty()) {
    add_leaf(depth, name, bytes, SizeTreeKind::File);
    return;
  }
  backlog_.push_back(Event{EventKind::File, depth, std::string(name), bytes});
}

void SizeTreeBuilder::add_measured(std::uint64_t depth, std::string_view name, std::size_t id) {
  backlog_.push_back(Event{EventKind::Measured, depth, std::string(name), id});
  drain();
}

void SizeTreeBuilder::measured(std::size_t id, std::optional<std::uint64_t> bytes) {
  results_[id] = bytes;
  drain();
}

void SizeTreeBuilder::handle(Event event) {
  if (backlog_.empty() && event.kind != EventKind::Measured) {
    apply(event, std::nullopt);
    return;
  }
  backlog_.push_back(std::move(event));
  drain();
}

// Hands over what is held, in order, up to the first measure still without
// a size.
void SizeTreeBuilder::drain() {
  while (!backlog_.empty()) {
    const Event& event = backlog_.front();
    std::optional<std::uint64_t> bytes;
    if (event.kind == EventKind::Measured) {
      const auto it = results_.find(static_cast<std::size_t>(event.value));
      if (it == results_.end()) return;
      bytes = it->second;
      results_.erase(it);
    }
    apply(event, bytes);
    backlog_.pop_front();
  }
}

void SizeTreeBuilder::apply(const Event& event, std::optional<std::uint64_t> measured_bytes) {
  switch (event.kind) {
    case EventKind::Folder: {
      leave_to(event.depth);
      Frame frame;
      frame.node.name = event.name;
      frame.node.valid_name = is_valid_utf8(event.name);
      frame.cut_at = kFirstCut;
      frames_.push_back(std::move(frame));
      ++held_;
      return;
    }
    case EventKind::File:
      add_leaf(event.depth, event.name, event.value, SizeTreeKind::File);
      return;
    case EventKind::Measured:
      // Not measured: counted nowhere, like in the totals.
      if (measured_bytes) add_leaf(event.depth, event.name, *measured_bytes, SizeTreeKind::Measured);
      return;
  }
}

// Sums up every open folder at `depth` or deeper: the walk has left them.
void SizeTreeBuilder::leave_to(std::uint64_t depth) {
  while (frames_.size() > 1 && frames_.size() > depth) close_top();
}

void SizeTreeBuilder::close_top() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  cut(frame, counted_);
  // Kept for the rest of the scan: no room for the children it once had.
  frame.node.children.shrink_to_fit();
  Frame& parent = frames_.back();
  parent.node.bytes = saturating_add(parent.node.bytes, frame.node.bytes);
  parent.node.files += frame.node.files;
  ++parent.node.child_count;
  const std::uint64_t bytes = frame.node.bytes;
  if (bytes > 0 && frames_.size() <= kSizeTreeMaxDepth &&
      (bytes >= parent.floor || has_share(bytes, counted_))) {
    add_child(parent, std::move(frame.node));
  } else {
    held_ -= frame.node.held;
  }
}

void SizeTreeBuilder::add_leaf(std::uint64_t depth, std::string_view name, std::uint64_t bytes,
                               SizeTreeKind kind) {
  const std::uint64_t files = kind == SizeTreeKind::File ? 1 : 0;
  counted_ = saturating_add(counted_, bytes);
  if (depth == 0) {  // the scanned location is itself a file
    Node& root = frames_.front().node;
    root.kind = kind;
    root.bytes = saturating_add(root.bytes, bytes);
    root.files += files;
    return;
  }
  leave_to(depth);
  Frame& parent = frames_.back();
  parent.node.bytes = saturating_add(parent.node.bytes, bytes);
  parent.node.files += files;
  ++parent.node.child_count;
  // A child the cut would drop is never made a node: the common small file
  // costs no allocation.
  if (bytes == 0 || depth > kSizeTreeMaxDepth || (bytes < parent.floor && !has_share(bytes, counted_)))
    return;
  Node node;
  node.name = std::string(name);
  node.valid_name = is_valid_utf8(name);
  node.bytes = bytes;
  node.files = files;
  node.kind = kind;
  ++held_;
  add_child(parent, std::move(node));
}

void SizeTreeBuilder::add_child(Frame& parent, Node child) {
  parent.node.held += child.held;
  parent.node.children.push_back(std::move(child));
  if (parent.node.children.size() >= parent.cut_at) cut(parent, counted_);
  if (held_ > kHeldLimit) bound(kKeepWhileWalking);
}

// Largest first; ties by the name's text, then by its bytes (two names that
// are not UTF-8 may share a text).
bool SizeTreeBuilder::ranks_before(const Node& a, const Node& b) {
  if (a.bytes != b.bytes) return a.bytes > b.bytes;
  if (a.valid_name && b.valid_name) return a.name < b.name;
  const std::string a_text = lossy_text(a.name);
  const std::string b_text = lossy_text(b.name);
  if (a_text != b_text) return a_text < b_text;
  return a.name < b.name;
}

// Keeps the 20 largest children and those that reach the share of `total`
// (a floor of the home's total while walking, so nothing that may reach the
// real share is lost).  Sorted largest first, they are a prefix.
void SizeTreeBuilder::cut(Frame& frame, std::uint64_t total) {
  auto& children = frame.node.children;
  std::ranges::sort(children, ranks_before);
  std::size_t keep = std::min(children.size(), kSizeTreeTopChildren);
  while (keep < children.size() && has_share(children[keep].bytes, total)) ++keep;
  for (std::size_t i = keep; i < children.size(); ++i) {
    held_ -= children[i].held;
    frame.node.held -= children[i].held;
  }
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(keep), children.end());
  frame.floor = children.size() >= kSizeTreeTopChildren ? children[kSizeTreeTopChildren - 1].bytes : 0;
  frame.cut_at = std::max(kFirstCut, 2 * children.size());
}

// Cuts the whole tree back to its `keep` largest nodes (the open folders
// always stay).  Nodes are ordered by bytes, then by their place in a walk of
// the tree with every folder's children in rank order, so a folder always
// comes before what it holds and dropping the smallest drops leaves first.
void SizeTreeBuilder::bound(std::size_t keep) {
  if (held_ <= keep) return;
  struct Key {
    std::uint64_t bytes;
    std::size_t order;
  };
  const auto before = [](const Key& a, const Key& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.order < b.order;
  };
  std::vector<Key> keys;
  keys.reserve(held_);
  const auto collect = [&](auto& self, std::vector<Node>& children) -> void {
    std::ranges::sort(children, ranks_before);
    for (Node& child : children) {
      keys.push_back(Key{child.bytes, keys.size()});
      self(self, child.children);
    }
  };
  for (Frame& frame : frames_) collect(collect, frame.node.children);
  const std::size_t slots = keep > frames_.size() ? keep - frames_.size() : 0;
  if (keys.size() <= slots) return;
  std::ranges::nth_element(keys, keys.begin() + static_cast<std::ptrdiff_t>(slots), before);
  const Key first_dropped = keys[slots];
  std::size_t order = 0;
  // Returns the nodes dropped below `children`' owner.
  const auto drop = [&](auto& self, std::vector<Node>& children) -> std::size_t {
    std::size_t dropped = 0;
    std::erase_if(children, [&](Node& child) {
      const Key key{child.bytes, order};
      if (!before(key, first_dropped)) {
        order += child.held;
        dropped += child.held;
        return true;
      }
      ++order;
      const std::size_t below = self(self, child.children);
      child.held -= below;
      dropped += below;
      return false;
    });
    // Room left by the dropped nodes would outlive them: the held nodes are
    // what the bound is about.
    if (children.capacity() > 2 * children.size()) children.shrink_to_fit();
    return dropped;
  };
  for (Frame& frame : frames_) {
    const std::size_t dropped = drop(drop, frame.node.children);
    frame.node.held -= dropped;
    held_ -= dropped;
  }
}

SizeTreeNode SizeTreeBuilder::finish() {
  // A measure never answered did not count in the totals either.
  while (!backlog_.empty()) {
    const Event& event = backlog_.front();
    if (event.kind == EventKind::Measured && !results_.contains(static_cast<std::size_t>(event.value))) {
      results_[static_cast<std::size_t>(event.value)] = std::nullopt;
    }
    drain();
  }
  leave_to(1);
  Frame& root = frames_.front();
  const std::uint64_t total = root.node.bytes;
  const auto final_cut = [&](auto& self, Frame& frame) -> void {
    cut(frame, total);
    for (Node& child : frame.node.children) {
      Frame inner;
      inner.node = std::move(child);
      self(self, inner);
      child = std::move(inner.node);
    }
    frame.node.held = 1;
    for (const Node& child : frame.node.children) frame.node.held += child.held;
  };
  final_cut(final_cut, root);
  held_ = root.node.held;
  bound(kSizeTreeMaxNodes);

  const auto convert = [](auto& self, Node& node, std::string path) -> SizeTreeNode {
    SizeTreeNode out;
    out.name = node.valid_name ? std::move(node.name) : lossy_text(node.name);
    out.bytes = node.bytes;
    out.files = node.files;
    out.kind = node.kind;
    std::uint64_t kept_bytes = 0;
    out.children.reserve(node.children.size());
    for (Node& child : node.children) {
      kept_bytes = saturating_add(kept_bytes, child.bytes);
      std::string child_path = join(path, child.valid_name ? child.name : lossy_text(child.name));
      out.children.push_back(self(self, child, std::move(child_path)));
    }
    if (node.kind == SizeTreeKind::Dir) {
      out.other_bytes = node.bytes >= kept_bytes ? node.bytes - kept_bytes : 0;
      out.other_count = node.child_count - node.children.size();
    }
    out.path = std::move(path);
    return out;
  };
  Node& top = root.node;
  std::string_view root_name = last_component(root_);
  top.name = std::string(root_name.empty() ? std::string_view(root_) : root_name);
  top.valid_name = is_valid_utf8(top.name);
  return convert(convert, top, lossy_text(root_));
}

}  // namespace vardlune_lite
