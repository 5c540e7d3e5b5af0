#include "scan/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_map>

#include "scan/directory_rules.h"
#include "scan/locations.h"
#include "scan/measure.h"
#include "scan/path_text.h"
#include "scan/stop_reasons.h"
#include "scan/storage_buckets.h"
#include "scan/top_files.h"
#include "scan/walker.h"

namespace vardlune_lite {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// The clock is read once per this many entries while an observer listens.
constexpr std::uint64_t kProgressStride = 256;

struct BucketTotals {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

// File names that can change a file's bucket compared with its siblings.
// Every other name buckets like any sibling, so one lookup per directory
// serves all of them.
bool is_bucket_sensitive_name(std::string_view name) {
  // Sorted, so a file costs a binary search rather than a scan of the list.
  static constexpr std::string_view kNames[] = {
      ".android", ".bun", ".cache", ".cargo", ".gemini", ".git", ".gradle", ".m2", ".mypy_cache", ".next",
      ".parcel-cache", ".pytest_cache", ".ruff_cache", ".rustup", ".turbo", ".venv", "Application Support",
      "Archives", "Backup", "Cache", "Cache_Data", "Caches", "Claude", "Code", "Codex",
      "CompilationCache.noindex", "Containers", "CoreSimulator", "Cursor", "Default", "DerivedData",
      "Developer", "DeviceSupport", "GPUCache", "Group Containers", "Library", "MobileSync", "Previews",
      "Steam", "UserData", "Xcode", "antigravity-browser-profile", "avd", "build", "cache", "caches",
      "com.docker.docker", "com.openai.codex", "dist", "git", "go-build", "group.com.docker",
      "iOS DeviceSupport", "install", "node_modules", "registry", "repository", "steamapps", "target",
      "toolchains", "venv"};
  static_assert(std::ranges::is_sorted(kNames));
  // Most names differ from all of these in length or first byte; a bitmap of
  // (length, first byte) pairs answers those without a single compare.
  static constexpr std::size_t kMaxLength = 32;
  static constexpr auto kSeen = [] {
    std::array<std::uint64_t, kMaxLength * 4> bits{};
    for (const std::string_view n : kNames) {
      const std::size_t bit = n.size() * 256 + static_cast<unsigned char>(n[0]);
      bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    return bits;
  }();
  if (name.empty() || name.size() >= kMaxLength) return false;
  const std::size_t bit = name.size() * 256 + static_cast<unsigned char>(name[0]);
  if ((kSeen[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  return std::ranges::binary_search(kNames, name);
}

class Scan {
 public:
  Scan(std::string home, ScanLimits limits, CancelFlag cancel, ScanObserver* observer, Clock::time_point started)
      : home_(std::move(home)), limits_(limits), cancel_(std::move(cancel)), observer_(observer),
        started_(started) {}

  void scan_location(std::string_view label, const std::string& location);
  ScanReport finish();

 private:
  enum class Step { Continue, NextLocation, Stop };
  Step handle(std::optional<WalkItem> item, Walker& walker, ScanRoot& root, const std::string& location);
  void handle_entry(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void handle_directory(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void handle_file(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  BucketTotals& bucket_for_file(const WalkEntry& entry, std::string_view name);
  void add_bytes(ScanRoot& root, std::uint64_t bytes);
  void maybe_report_progress(std::string_view path, bool final);

  const std::string home_;
  const ScanLimits limits_;
  const CancelFlag cancel_;
  ScanObserver* const observer_;
  const Clock::time_point started_;

  ScanReport report_;
  std::uint64_t entries_ = 0;
  std::unordered_map<std::string, BucketTotals> buckets_;
  TopFiles top_files_;

  // One frame per depth of the walk: frames_[d] describes the directory
  // last reported at depth d, which is the parent of every entry at d + 1
  // because the walk is depth first.  Component lists are built from the
  // parent's instead of re-splitting full paths, and the bucket shared by
  // ordinary files of a directory is looked up once.
  struct DirFrame {
    Components parts;               // below the home folder
    BucketTotals* bucket = nullptr;  // shared file bucket, once looked up
    bool bucket_known = false;
  };
  DirFrame& frame(std::uint64_t depth);
  std::vector<DirFrame> frames_;

  Clock::time_point last_progress_{};
};

void Scan::scan_location(std::string_view label, const std::string& location) {
  struct stat st {};
  if (::stat(location.c_str(), &st) != 0) {
    report_.skipped.push_back({lossy_text(location), "path does not exist"});
    return;
  }
  ScanRoot root{std::string(label), lossy_text(location), 0, 0, 0, false};
  frame(0) = DirFrame{};
  Walker walker(location, WalkerOptions{.max_depth = limits_.max_depth});
  for (;;) {
    switch (handle(walker.next(), walker, root, location)) {
      case Step::Continue: continue;
      case Step::NextLocation: report_.roots.push_back(std::move(root)); return;
      case Step::Stop: return;
    }
  }
}

Scan::Step Scan::handle(std::optional<WalkItem> item, Walker& walker, ScanRoot& root,
                        const std::string& location) {
  if (!item) return Step::NextLocation;
  if (cancel_->load(std::memory_order_relaxed)) {
    report_.cancelled = true;
    report_.skipped.push_back({lossy_text(location), std::string(kCancelledReason)});
    return Step::Stop;
  }
  if (entries_ >= limits_.max_entries) {
    report_.skipped.push_back({lossy_text(location), entry_limit_reason(limits_.max_entries)});
    return Step::NextLocation;
  }
  if (const auto* error = std::get_if<WalkError>(&*item)) {
    report_.errors.push_back({error->path ? lossy_text(*error->path) : lossy_text(location), error->text()});
    return Step::Continue;
  }
  const auto& entry = std::get<WalkEntry>(*item);
  ++entries_;
  handle_entry(entry, walker, root);
  root.accessible = true;
  if (observer_ != nullptr && entries_ % kProgressStride == 0) maybe_report_progress(entry.path, false);
  return Step::Continue;
}

void Scan::handle_entry(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  switch (entry.type) {
    case EntryType::Directory:
      if (entry.depth > 0) handle_directory(entry, walker, root);
      return;
    case EntryType::Regular: handle_file(entry, walker, root); return;
    default: return;  // links, sockets, pipes and devices are not counted
  }
}

Scan::DirFrame& Scan::frame(std::uint64_t depth) {
  if (frames_.size() <= depth) frames_.resize(static_cast<std::size_t>(depth) + 1);
  return frames_[static_cast<std::size_t>(depth)];
}

void Scan::handle_directory(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  // Assign element by element so the frame's strings keep their buffers.
  DirFrame& self = frame(entry.depth);  // may grow frames_; take it first
  const Components& parent = frames_[static_cast<std::size_t>(entry.depth) - 1].parts;
  self.parts.resize(parent.size() + 1);
  std::copy(parent.begin(), parent.end(), self.parts.begin());
  self.parts.back() = lossy_text(entry.name);
  self.bucket_known = false;
  const Components& parts = self.parts;
  switch (directory_action(parts.back(), parts)) {
    case DirectoryAction::Descend:
      ++root.dirs;
      ++report_.total_dirs;
      return;
    case DirectoryAction::Skip:
      report_.skipped.push_back({lossy_text(entry.path), "skipped by safe scan scope"});
      walker.skip_contents();
      return;
    case DirectoryAction::Measure: {
      ++report_.total_dirs;
      const std::string path(entry.path);
      if (const auto bytes = measure_directory(path)) {
        add_bytes(root, *bytes);
        auto& bucket = buckets_[storage_bucket_path(home_, path, parts)];
        bucket.bytes = saturating_add(bucket.bytes, *bytes);
      } else {
        report_.skipped.push_back({lossy_text(path), "could not measure skipped directory"});
      }
      walker.skip_contents();
      ++root.dirs;
      return;
    }
  }
}

void Scan::handle_file(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  const auto st = walker.stat_last();
  if (!st) {
    report_.errors.push_back({lossy_text(entry.path), st.error().text()});
    return;
  }
  const auto length = static_cast<std::uint64_t>(st->st_size);
  add_bytes(root, length);
  ++report_.total_files;
  ++root.files;
  if (length > 0) top_files_.offer(entry.path, entry.name, length);
  BucketTotals& bucket = bucket_for_file(entry, entry.name);
  bucket.bytes = saturating_add(bucket.bytes, length);
  ++bucket.files;
}

BucketTotals& Scan::bucket_for_file(const WalkEntry& entry, std::string_view name) {
  DirFrame& dir = frame(entry.depth == 0 ? 0 : entry.depth - 1);
  if (!dir.bucket_known) {
    dir.bucket_known = true;
    dir.bucket = nullptr;
    // Files directly in the home folder or in Library/Caches are buckets of
    // their own, so the per-directory shortcut does not apply there.
    const Components& parts = dir.parts;
    const bool own_buckets = entry.depth <= 1 || parts.empty() ||
                             (parts.size() == 2 && parts[0] == "Library" && parts[1] == "Caches");
    if (!own_buckets) {
      Components with_file = parts;
      with_file.emplace_back("x");
      dir.bucket = &buckets_[storage_bucket_path(home_, entry.path, with_file)];
    }
  }
  if (dir.bucket != nullptr && !is_bucket_sensitive_name(name)) return *dir.bucket;
  return buckets_[storage_bucket_path(home_, entry.path)];
}

void Scan::add_bytes(ScanRoot& root, std::uint64_t bytes) {
  root.bytes = saturating_add(root.bytes, bytes);
  report_.total_bytes = saturating_add(report_.total_bytes, bytes);
}

void Scan::maybe_report_progress(std::string_view path, bool final) {
  const auto now = Clock::now();
  if (!final && now - last_progress_ < kProgressInterval) return;
  last_progress_ = now;
  const std::string dir = lossy_text(path.substr(0, path.size() - last_component(path).size()));
  ScanProgress progress;
  progress.entries = entries_;
  progress.bytes = report_.total_bytes;
  progress.files = report_.total_files;
  progress.current_dir = dir.size() > 1 && dir.back() == '/' ? std::string_view(dir).substr(0, dir.size() - 1)
                                                             : std::string_view(dir);
  progress.elapsed_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
  progress.final = final;
  observer_->on_progress(progress);
}

ScanReport Scan::finish() {
  report_.top_files = top_files_.take();
  report_.top_dirs.reserve(buckets_.size());
  for (auto& [path, totals] : buckets_) {
    report_.top_dirs.push_back(DiskItem{bucket_label(path), path, totals.bytes, totals.files});
  }
  rank_items(report_.top_dirs);
  if (report_.top_dirs.size() > kTopListSize) report_.top_dirs.resize(kTopListSize);
  if (observer_ != nullptr) maybe_report_progress(home_ + "/", true);
  report_.duration_ms = static_cast<u128>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
  return std::move(report_);
}

u128 epoch_ms_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<u128>(ms);
}

}  // namespace

std::expected<ScanReport, std::string> build_scan_report(const ScanOptions& options, CancelFlag cancel,
                                                         ScanObserver* observer) {
  const auto started = Clock::now();
  const auto home = find_home();
  if (!home) return std::unexpected("could not find home directory");
  Scan scan(*home, effective_limits(options), std::move(cancel), observer, started);
  const u128 scanned_at = epoch_ms_now();
  scan.scan_location(kHomeLocationLabel, *home);
  ScanReport report = scan.finish();
  report.scanned_at_epoch_ms = scanned_at;
  return report;
}

}  // namespace vardlune_lite
