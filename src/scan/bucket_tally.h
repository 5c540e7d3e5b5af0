// The storage buckets of one scan: every counted byte added to the bucket
// the bucket rule names for it, and at the end the largest buckets ranked
// for the report (topDirs).
//
// Most files share their folder's bucket, so the rule is asked once per
// folder, not per file.  A file that is a bucket of its own (directly in the
// home folder, or in Library/Caches) can never be added to again, so those
// are ranked as they come instead of filling the table.  A listener of the
// walk (scan_listener.h); the walking thread's alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/locations.h"
#include "scan/scan_listener.h"
#include "scan/scan_report.h"

namespace vardlune_lite {

class BucketTally final : public ScanListener {
 public:
  explicit BucketTally(std::string home) : home_(std::move(home)) {}

  void folder_entered(const CountedEntry& folder) override;
  void file_counted(const CountedEntry& file, std::uint64_t bytes) override;
  void measure_queued(const CountedEntry& folder, std::size_t id) override;
  void measure_answered(std::size_t id, std::optional<std::uint64_t> bytes) override;

  // The largest buckets, at most kTopListSize, largest first (ties: the one
  // met first).  Call once, at the end.
  std::vector<DiskItem> take_top();

 private:
  static constexpr std::uint64_t kNone = UINT64_MAX;
  struct Totals {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    // The entry that first added to the bucket.  None yet: not reported
    // (only a measure that failed named it).
    std::uint64_t first = kNone;
  };
  // A bucket in the running for the report.
  struct Ranked {
    DiskItem item;
    std::uint64_t first;
  };
  static bool ranks_before(const Ranked& a, const Ranked& b) {
    return a.item.bytes != b.item.bytes ? a.item.bytes > b.item.bytes : a.first < b.first;
  }
  // The bucket shared by the files of the folder at each depth.
  struct Frame {
    Totals* bucket = nullptr;  // null: every file is a bucket of its own
    bool known = false;
  };
  struct Pending {
    Totals* bucket;
    std::uint64_t number;
  };

  static void add(Totals& bucket, std::uint64_t bytes, std::uint64_t files, std::uint64_t number);
  Totals& bucket_of(const CountedEntry& entry, std::string_view last);
  Totals* shared_file_bucket(const CountedEntry& file);
  void add_own_bucket(const CountedEntry& file, std::uint64_t bytes);

  const std::string home_;
  std::unordered_map<std::string, Totals> buckets_;
  std::vector<Frame> frames_{1};  // frames_[d]: the folder at depth d on the way to the entry
  std::vector<Pending> pending_;  // by measure id
  // Files that are buckets of their own, the best kTopListSize among them
  // once cut (below own_floor_ none can rank: ties go to the one met first).
  std::vector<Ranked> own_;
  std::optional<std::uint64_t> own_floor_;
  // A component list for the bucket rule, reused so that it costs no
  // allocation per folder.
  Components scratch_;
};

}  // namespace vardlune_lite
