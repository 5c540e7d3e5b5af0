// The size tree as a listener of the walk (scan_listener.h): what the walk
// counts goes to the tree builder (size_tree.h) as it comes.  The builder
// holds what comes after a folder still being measured; past its backlog
// bound it asks the walk to wait, so its memory stays bounded when one tool
// takes long.  The walking thread's alone.
#pragma once

#include <string>

#include "scan/scan_listener.h"
#include "scan/size_tree.h"

namespace vardlune_lite {

class SizeTreeListener final : public ScanListener {
 public:
  SizeTreeListener(std::string root, std::size_t backlog_bound)
      : builder_(std::move(root)), backlog_bound_(backlog_bound) {}

  void folder_entered(const CountedEntry& folder) override {
    builder_.add_folder(folder.entry.depth, folder.entry.name);
  }
  void file_counted(const CountedEntry& file, std::uint64_t bytes) override {
    builder_.add_file(file.entry.depth, file.entry.name, bytes);
  }
  void measure_queued(const CountedEntry& folder, std::size_t id) override {
    builder_.add_measured(folder.entry.depth, folder.entry.name, id);
  }
  void measure_answered(std::size_t id, std::optional<std::uint64_t> bytes) override {
    builder_.measured(id, bytes);
  }
  bool holds_too_much() const override { return builder_.backlog() > backlog_bound_; }

  // The tree; measures not answered count as failed.  Call once.
  SizeTreeNode finish() { return builder_.finish(); }

 private:
  SizeTreeBuilder builder_;
  const std::size_t backlog_bound_;
};

}  // namespace vardlune_lite
