#include "scan/bucket_tally.h"

#include <algorithm>

#include "base/path_text.h"
#include "base/saturating_add.h"
#include "rules/home_layout.h"
#include "rules/storage_buckets.h"
#include "scan/top_files.h"

namespace vardlune_lite {

void BucketTally::add(Totals& bucket, std::uint64_t bytes, std::uint64_t files, std::uint64_t number) {
  bucket.bytes = saturating_add(bucket.bytes, bytes);
  bucket.files += files;
  bucket.first = std::min(bucket.first, number);
}

// The bucket of `entry` as if it were named `last` in its folder.
BucketTally::Totals& BucketTally::bucket_of(const CountedEntry& entry, std::string_view last) {
  const std::size_t n = entry.parts.size();
  if (scratch_.size() < n + 1) scratch_.resize(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (scratch_[i] != entry.parts[i]) scratch_[i] = entry.parts[i];
  }
  scratch_[n] = last;
  return buckets_[storage_bucket_path(home_, entry.entry.path, std::span(scratch_).first(n + 1))];
}

void BucketTally::folder_entered(const CountedEntry& folder) {
  const auto depth = static_cast<std::size_t>(folder.entry.depth);
  if (frames_.size() <= depth) frames_.resize(depth + 1);
  frames_[depth] = Frame{};
}

void BucketTally::file_counted(const CountedEntry& file, std::uint64_t bytes) {
  if (file.entry.depth == 0) {  // the location itself is a file
    add(buckets_[storage_bucket_path(home_, file.entry.path, {})], bytes, 1, file.number);
    return;
  }
  // A name that is not valid UTF-8 is left to the table: its lossy text may
  // equal another's.
  if (files_are_own_buckets(file.parts) && is_valid_utf8(file.entry.name)) {
    add_own_bucket(file, bytes);
    return;
  }
  Totals* bucket = shared_file_bucket(file);
  if (bucket == nullptr || is_bucket_sensitive_name(file.entry.name)) {
    bucket = &bucket_of(file, lossy_text(file.entry.name));
  }
  add(*bucket, bytes, 1, file.number);
}

void BucketTally::measure_queued(const CountedEntry& folder, std::size_t id) {
  Totals& bucket = buckets_[storage_bucket_path(home_, folder.entry.path, folder.parts)];
  if (pending_.size() <= id) pending_.resize(id + 1);
  pending_[id] = Pending{&bucket, folder.number};
}

void BucketTally::measure_answered(std::size_t id, std::optional<std::uint64_t> bytes) {
  if (bytes) add(*pending_[id].bucket, *bytes, 0, pending_[id].number);
}

void BucketTally::add_own_bucket(const CountedEntry& file, std::uint64_t bytes) {
  if (own_floor_ && bytes <= *own_floor_) return;
  if (own_.size() >= 2 * kTopListSize) {
    std::ranges::sort(own_, ranks_before);
    own_.resize(kTopListSize);
    own_floor_ = own_.back().item.bytes;
    if (bytes <= *own_floor_) return;
  }
  std::string path = lossy_text(file.entry.path);
  std::string label = bucket_label(path);
  own_.push_back(Ranked{DiskItem{std::move(label), std::move(path), bytes, 1}, file.number});
}

// The bucket of the ordinary files of the file's folder; null where every
// file is a bucket of its own.
BucketTally::Totals* BucketTally::shared_file_bucket(const CountedEntry& file) {
  const std::size_t depth = file.parts.size();
  if (frames_.size() <= depth) frames_.resize(depth + 1);
  Frame& folder = frames_[depth];
  if (folder.known) return folder.bucket;
  folder.known = true;
  folder.bucket = nullptr;
  // Deeper than any table row reaches, a folder whose own name the rule
  // does not look for shares its parent's bucket: deep trees then cost one
  // lookup per folder, not one scan of all its components.
  if (depth > kLongestBucketRow) {
    const Frame& parent = frames_[depth - 1];
    if (parent.known && parent.bucket != nullptr && !is_bucket_sensitive_name(file.parts[depth - 1])) {
      folder.bucket = parent.bucket;
      return folder.bucket;
    }
  }
  if (!files_are_own_buckets(file.parts)) folder.bucket = &bucket_of(file, "x");
  return folder.bucket;
}

std::vector<DiskItem> BucketTally::take_top() {
  std::vector<Ranked> ranked = std::move(own_);
  ranked.reserve(ranked.size() + buckets_.size());
  for (auto& [path, totals] : buckets_) {
    if (totals.first == kNone) continue;
    ranked.push_back(Ranked{DiskItem{bucket_label(path), path, totals.bytes, totals.files}, totals.first});
  }
  std::ranges::sort(ranked, ranks_before);
  if (ranked.size() > kTopListSize) ranked.resize(kTopListSize);
  std::vector<DiskItem> top;
  top.reserve(ranked.size());
  for (auto& bucket : ranked) top.push_back(std::move(bucket.item));
  return top;
}

}  // namespace vardlune_lite
