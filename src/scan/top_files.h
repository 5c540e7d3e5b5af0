// The running list of the largest files: at most 50, largest first, files of
// equal size in the order they were met (so a tie at the cut drops the files
// met last).  Cheap to offer to: a file that cannot enter costs one compare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan_report.h"

namespace vardlune_lite {

inline constexpr std::size_t kTopListSize = 50;

class TopFiles {
 public:
  bool would_enter(std::uint64_t bytes) const {
    return items_.size() < kTopListSize || bytes > items_.back().bytes;
  }
  // `path` and `name` are raw bytes; the label follows the record rules.
  void offer(std::string_view path, std::string_view name, std::uint64_t bytes);
  std::vector<DiskItem> take();

 private:
  // Raw bytes until taken: only the files that stay are turned into text,
  // which keeps a walk where every file enters (and leaves) cheap.
  struct Candidate {
    std::string path;
    std::size_t name_size;  // the name is the path's last name_size bytes
    std::uint64_t bytes;
  };
  std::vector<Candidate> items_;
};

// The label of a bucket: its last component when valid UTF-8, else the path.
std::string bucket_label(std::string_view bucket_path);

}  // namespace vardlune_lite
