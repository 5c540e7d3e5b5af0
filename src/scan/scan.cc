#include "scan/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <new>
#include <span>
#include <thread>
#include <unordered_map>

#include "base/locations.h"
#include "base/path_text.h"
#include "base/saturating_add.h"
#include "rules/directory_rules.h"
#include "rules/home_layout.h"
#include "rules/storage_buckets.h"
#include "scan/cold_prefetch.h"
#include "scan/descriptor_budget.h"
#include "scan/measure.h"
#include "scan/measure_pool.h"
#include "scan/size_tree.h"
#include "scan/stop_reasons.h"
#include "scan/top_files.h"
#include "scan/walker.h"

namespace vardlune_lite {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// The clock is read once per this many entries while an observer listens.
constexpr std::uint64_t kProgressStride = 256;

// Workers that run `du` beside the walk; the walk itself stays on the
// calling thread.  One more than the cores: a tool spends part of its short
// life starting and ending, which another one's work fills.  Two is the
// floor so a slow tool never holds up the next.
std::size_t measure_workers(unsigned threads) { return std::max<unsigned>(threads, 2) + 1; }

// Entries the size tree may hold while it waits for a folder's size; past
// this the walk waits for the tools, so the tree's memory stays bounded when
// one `du` takes long.
constexpr std::size_t kSizeTreeBacklog = 65536;

// Folders deeper than this are never read ahead.
constexpr std::uint64_t kReadAheadDepth = 32;
// Nor, by the readers of a cold tree, folders deeper than this below a folder
// measured whole: each reader's path grows with the depth.
constexpr std::uint64_t kPrefetchDepth = 64;
// Readers of a cold tree: for the disk's queue, not for the cores.
constexpr std::size_t kPrefetchReaders = 8;
// The walk asks whether the tree is cold once per this many folders.
constexpr std::uint64_t kColdCheckStride = 32;

// What the rules do with a folder the walker lists, asked for reading ahead
// (nothing when it is too deep to ask).  Folders are asked about in runs of
// siblings, so the components of the last parent are kept and only the last
// name is converted each time.
class FolderRules {
 public:
  explicit FolderRules(std::string_view location) : location_(location) {}

  std::optional<DirectoryAction> action(std::string_view path, std::uint64_t depth) {
    // The rules read every component: deeper than homes go, asking them
    // would cost time in the square of the depth for nothing.
    if (depth > kReadAheadDepth) return std::nullopt;
    const std::string_view name = last_component(path);
    const std::string_view parent = path.substr(0, path.size() - name.size());
    if (parent != parent_) {
      parent_.assign(parent);
      parents_parts_ = relative_parts(location_, parent);
    }
    if (name.empty() || path.size() <= location_.size()) return std::nullopt;
    parents_parts_.push_back(lossy_text(name));
    const DirectoryAction action = directory_action(parents_parts_.back(), parents_parts_);
    parents_parts_.pop_back();
    return action;
  }

 private:
  std::string location_;
  std::string parent_;
  Components parents_parts_;
};

// Whether the walk will enter a folder.
class ReadAheadFilter {
 public:
  explicit ReadAheadFilter(std::string_view location) : rules_(location) {}
  bool operator()(std::string_view path, std::uint64_t depth) {
    return rules_.action(path, depth) == DirectoryAction::Descend;
  }

 private:
  FolderRules rules_;
};

// What the readers of a cold tree read: the folders the walk enters, and
// whole the folders `du` will measure, which it reads to the last file.
class PrefetchFilter {
 public:
  explicit PrefetchFilter(std::string_view location) : rules_(location) {}
  PrefetchEntry operator()(std::string_view path, std::uint64_t depth) {
    const auto action = rules_.action(path, depth);
    if (action == DirectoryAction::Descend) return PrefetchEntry::Read;
    if (action == DirectoryAction::Measure) return PrefetchEntry::ReadWhole;
    return PrefetchEntry::Leave;
  }

 private:
  FolderRules rules_;
};

class Scan {
 public:
  Scan(std::string home, ScanLimits limits, CancelFlag cancel, ScanObserver* observer,
       Clock::time_point started, unsigned threads, bool size_tree)
      : home_(std::move(home)),
        limits_(limits),
        cancel_(std::move(cancel)),
        observer_(observer),
        started_(started) {
    if (size_tree) tree_.emplace(home_);
    if (threads <= 1) return;
    // Under a low descriptor limit fewer workers (or none) measure, so that
    // the walk always has what it needs.
    const DescriptorPlan plan =
        plan_descriptors(scan_descriptor_allowance(), measure_workers(threads), kAheadDescriptors);
    if (plan.measure_workers == 0) return;
    pool_.emplace(plan.measure_workers, plan.measure_queue, cancel_.get());
    // Not one thread could be started: measured here, without reading ahead.
    if (pool_->workers() == 0) pool_.reset();
    prefetch_descriptors_ = pool_ ? plan.prefetch : 0;
  }

  void scan_location(std::string_view label, const std::string& location);
  ScanReport finish();

 private:
  enum class Step { Continue, NextLocation, Stop };
  struct BucketTotals {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    // The entry that first added to the bucket: ties in the ranking go to the
    // bucket met first, as the walk lists them.  None yet: not reported.
    std::uint64_t first = kNone;
  };
  // A folder being measured: where its result lands once it comes.
  struct PendingMeasure {
    std::size_t skipped_index;  // its "could not measure" record, dropped on success
    BucketTotals* bucket;
    std::uint64_t entry;
  };
  static constexpr std::uint64_t kNone = UINT64_MAX;

  Step handle(std::optional<WalkItem> item, Walker& walker, ScanRoot& root, const std::string& location);
  void handle_entry(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void handle_directory(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void measure(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  std::expected<UniqueFd, WalkError> open_to_measure(Walker& walker, ScanRoot& root);
  void measure_here(std::size_t id, int dir_fd, Walker& walker, ScanRoot& root);
  void measure_handed_back(Walker& walker, ScanRoot& root);
  bool make_room(int error_number, Walker& walker, ScanRoot& root);
  void handle_file(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void add_to_bucket(BucketTotals& bucket, std::uint64_t bytes, std::uint64_t files, std::uint64_t entry);
  BucketTotals* shared_file_bucket(const WalkEntry& entry);
  bool is_closed_bucket(const WalkEntry& entry) const;
  void fold(std::vector<MeasurePool::Result> results, ScanRoot& root);
  bool finish_measuring(Walker& walker, ScanRoot& root);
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

  // Buckets that nothing else can add to (a file directly in the home folder
  // or in Library/Caches is a bucket of its own) are ranked as they come
  // instead of filling the table: only the best kTopListSize can be reported.
  struct ClosedBucket {
    DiskItem item;
    std::uint64_t first;
  };
  static bool ranks_before(const ClosedBucket& a, const ClosedBucket& b) {
    return a.item.bytes != b.item.bytes ? a.item.bytes > b.item.bytes : a.first < b.first;
  }
  std::vector<ClosedBucket> closed_;
  // Once closed_ has been cut to its best, a bucket no larger than the last
  // kept one cannot rank among them (ties go to the one met first).
  std::optional<std::uint64_t> closed_floor_;
  void add_closed_bucket(const WalkEntry& entry, std::uint64_t bytes);

  // The components below the home folder of the directory met last at each
  // depth: parts_[d - 1] is the name of the directory at depth d on the way to
  // the current entry.  One stack shared by all depths, so memory follows the
  // depth, not its square.
  Components parts_;
  // The bucket shared by the ordinary files of the directory at each depth.
  struct DirFrame {
    BucketTotals* bucket = nullptr;
    bool bucket_known = false;
  };
  std::vector<DirFrame> frames_;

  std::optional<SizeTreeBuilder> tree_;
  std::optional<MeasurePool> pool_;
  // Readers of the location being walked, started once the tree shows it
  // is cold (and at once for the locations after that).
  std::size_t prefetch_descriptors_ = 0;
  ColdDetector cold_;
  std::optional<ColdPrefetch> prefetch_;
  std::uint64_t folders_seen_ = 0;
  void start_prefetch_when_cold();
  // Folders the workers handed back for want of descriptors, processes or
  // memory, to be measured on this thread.
  std::deque<std::pair<std::size_t, UniqueFd>> handed_back_;
  std::vector<PendingMeasure> measures_;
  std::vector<std::size_t> measured_;  // skipped records to drop: their folders were measured
  std::size_t stopped_measures_ = 0;   // failed while a cancel was pending

  Clock::time_point last_progress_{};
};

void Scan::scan_location(std::string_view label, const std::string& location) {
  struct stat st {};
  if (::stat(location.c_str(), &st) != 0) {
    report_.skipped.push_back({lossy_text(location), "path does not exist"});
    return;
  }
  ScanRoot root{std::string(label), lossy_text(location), 0, 0, 0, false};
  parts_.clear();
  frames_.assign(1, DirFrame{});
  WalkerOptions options{
      .max_depth = limits_.max_depth, .max_open = kWalkDescriptors, .read_ahead = pool_.has_value()};
  if (pool_) {
    // Only folders the walk will enter are read ahead: never one the rules
    // leave out or measure whole.
    options.will_enter = ReadAheadFilter(location);
  }
  Walker walker(location, std::move(options));
  if (prefetch_descriptors_ > 0) {
    prefetch_.emplace(location, PrefetchOptions{.readers = kPrefetchReaders,
                                                .descriptors = prefetch_descriptors_,
                                                .max_depth = std::min(limits_.max_depth, kPrefetchDepth),
                                                .entry = PrefetchFilter(location)});
    if (cold_.cold(0)) prefetch_->start();
  }
  for (;;) {
    Step step = handle(walker.next(), walker, root, location);
    if (step == Step::Continue) continue;
    // A cancel that ended folders still being measured leaves the walk of
    // this location unfinished, as a cancel during the walk does.
    if (!finish_measuring(walker, root) && step == Step::NextLocation) {
      report_.cancelled = true;
      report_.skipped.push_back({lossy_text(location), std::string(kCancelledReason)});
      step = Step::Stop;
    }
    if (step == Step::NextLocation) report_.roots.push_back(std::move(root));
    prefetch_.reset();
    return;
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
  if (tree_ && pool_ && tree_->backlog() > kSizeTreeBacklog) {
    fold(pool_->wait_all(), root);
    measure_handed_back(walker, root);
  }
  if (entries_ % kProgressStride == 0) {
    if (pool_ && pool_->has_results()) {
      fold(pool_->take_results(), root);
      measure_handed_back(walker, root);
    }
    if (observer_ != nullptr) maybe_report_progress(entry.path, false);
  }
  return Step::Continue;
}

void Scan::handle_entry(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  switch (entry.type) {
    case EntryType::Directory:
      if (entry.depth > 0) handle_directory(entry, walker, root);
      return;
    case EntryType::Regular:
      handle_file(entry, walker, root);
      return;
    default:
      return;  // links, sockets, pipes and devices are not counted
  }
}

void Scan::handle_directory(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  const auto depth = static_cast<std::size_t>(entry.depth);
  parts_.resize(depth - 1);
  parts_.push_back(lossy_text(entry.name));
  if (frames_.size() <= depth) frames_.resize(depth + 1);
  frames_[depth] = DirFrame{};
  const std::span<const std::string> parts(parts_);
  switch (directory_action(parts.back(), parts)) {
    case DirectoryAction::Descend:
      ++root.dirs;
      ++report_.total_dirs;
      if (tree_) tree_->add_folder(entry.depth, entry.name);
      start_prefetch_when_cold();
      return;
    case DirectoryAction::Skip:
      report_.skipped.push_back({lossy_text(entry.path), "skipped by safe scan scope"});
      walker.skip_contents();
      return;
    case DirectoryAction::Measure:
      ++report_.total_dirs;
      measure(entry, walker, root);
      walker.skip_contents();
      ++root.dirs;
      return;
  }
}

void Scan::start_prefetch_when_cold() {
  if (prefetch_ && ++folders_seen_ % kColdCheckStride == 0 && cold_.cold(kColdCheckStride))
    prefetch_->start();
}

// The folder's "could not measure" record takes its place in `skipped` now
// and is dropped if the measure succeeds, so the records keep the order of
// the walk whenever the tools finish.
void Scan::measure(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  const std::string path_text = lossy_text(entry.path);
  BucketTotals& bucket = buckets_[storage_bucket_path(home_, entry.path, parts_)];
  const std::size_t id = measures_.size();
  measures_.push_back(PendingMeasure{report_.skipped.size(), &bucket, entries_});
  report_.skipped.push_back({path_text, "could not measure skipped directory"});
  auto dir = open_to_measure(walker, root);
  if (!dir) return;  // not a directory any more, or gone: not measured
  if (tree_) tree_->add_measured(entry.depth, entry.name, id);
  if (pool_) {
    pool_->submit(id, std::move(*dir));
  } else {
    measure_here(id, dir->get(), walker, root);
  }
}

std::expected<UniqueFd, WalkError> Scan::open_to_measure(Walker& walker, ScanRoot& root) {
  for (;;) {
    auto dir = walker.open_last_directory();
    if (dir || !make_room(dir.error().error_number, walker, root)) return dir;
  }
}

// Measures on this thread.  A tool that cannot start for want of
// descriptors, processes or memory is tried again once the workers have
// given some back, so the outcome is the one a scan on one thread gets.
void Scan::measure_here(std::size_t id, int dir_fd, Walker& walker, ScanRoot& root) {
  for (;;) {
    const auto measured = measure_directory_or_launch_error(dir_fd, cancel_.get());
    if (measured || !make_room(measured.error(), walker, root)) {
      std::vector<MeasurePool::Result> result(1);
      result[0].id = id;
      result[0].bytes = measured.value_or(std::nullopt);
      fold(std::move(result), root);
      return;
    }
  }
}

void Scan::measure_handed_back(Walker& walker, ScanRoot& root) {
  while (!handed_back_.empty()) {
    auto [id, dir] = std::move(handed_back_.front());
    handed_back_.pop_front();
    measure_here(id, dir.get(), walker, root);
  }
}

// After `error_number` (an errno value): true when the scan has given back
// what may be short and the failed step is worth another try.  First the
// workers finish a tool; once they are idle the scan goes on alone, as on
// one thread: no workers, no reading ahead.  False when nothing is left to
// give back, or the failure was not a shortage.
bool Scan::make_room(int error_number, Walker& walker, ScanRoot& root) {
  if (!is_resource_shortage(error_number)) return false;
  if (pool_ && pool_->busy()) {
    fold(pool_->wait_any(), root);
    return true;
  }
  if (pool_) {
    fold(pool_->wait_all(), root);
    pool_.reset();
    walker.stop_reading_ahead();
    return true;
  }
  return false;
}

// Folders handed back wait in handed_back_ for measure_handed_back, so that
// measuring one never runs inside the folding of another.
void Scan::fold(std::vector<MeasurePool::Result> results, ScanRoot& root) {
  for (auto& result : results) {
    if (result.handed_back) {
      handed_back_.emplace_back(result.id, std::move(result.handed_back));
      continue;
    }
    if (tree_) tree_->measured(result.id, result.bytes);
    if (!result.bytes) {
      if (cancel_->load(std::memory_order_relaxed)) ++stopped_measures_;
      continue;
    }
    const PendingMeasure& pending = measures_[result.id];
    add_bytes(root, *result.bytes);
    add_to_bucket(*pending.bucket, *result.bytes, 0, pending.entry);
    measured_.push_back(pending.skipped_index);
  }
}

// Waits for the folders still being measured.  False when a cancel ended
// some of them.
bool Scan::finish_measuring(Walker& walker, ScanRoot& root) {
  for (;;) {
    if (pool_) fold(pool_->wait_all(), root);
    if (handed_back_.empty()) break;
    measure_handed_back(walker, root);
  }
  std::ranges::sort(measured_);
  std::size_t next = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < report_.skipped.size(); ++i) {
    if (next < measured_.size() && measured_[next] == i) {
      ++next;
      continue;
    }
    if (kept != i) report_.skipped[kept] = std::move(report_.skipped[i]);
    ++kept;
  }
  report_.skipped.resize(kept);
  measured_.clear();
  measures_.clear();
  return std::exchange(stopped_measures_, 0) == 0;
}

void Scan::handle_file(const WalkEntry& entry, Walker& walker, ScanRoot& root) {
  const auto st = walker.stat_last();
  if (!st) {
    report_.errors.push_back({lossy_text(entry.path), st.error().text()});
    return;
  }
  // Listed as a file but something else by now (replaced meanwhile): not a
  // file, so not counted as one.
  if (!S_ISREG(st->st_mode)) return;
  const auto length = static_cast<std::uint64_t>(st->st_size);
  if (tree_) tree_->add_file(entry.depth, entry.name, length);
  add_bytes(root, length);
  ++report_.total_files;
  ++root.files;
  if (length > 0) top_files_.offer(entry.path, entry.name, length);
  if (entry.depth == 0) {  // the location itself is a file
    add_to_bucket(buckets_[storage_bucket_path(home_, entry.path, {})], length, 1, entries_);
    return;
  }
  if (is_closed_bucket(entry)) {
    add_closed_bucket(entry, length);
    return;
  }
  BucketTotals* bucket = shared_file_bucket(entry);
  if (bucket == nullptr || is_bucket_sensitive_name(entry.name)) {
    parts_.resize(static_cast<std::size_t>(entry.depth) - 1);
    parts_.push_back(lossy_text(entry.name));
    bucket = &buckets_[storage_bucket_path(home_, entry.path, parts_)];
  }
  add_to_bucket(*bucket, length, 1, entries_);
}

void Scan::add_to_bucket(BucketTotals& bucket, std::uint64_t bytes, std::uint64_t files,
                         std::uint64_t entry) {
  bucket.bytes = saturating_add(bucket.bytes, bytes);
  bucket.files += files;
  bucket.first = std::min(bucket.first, entry);
}

// A file that the bucket rule makes a bucket of its own (directly in the home
// folder, or directly in Library/Caches) is one that nothing else can reach.
// A name that is not valid UTF-8 is left to the table: its lossy text may
// equal another's.
bool Scan::is_closed_bucket(const WalkEntry& entry) const {
  const auto depth = static_cast<std::size_t>(entry.depth) - 1;
  return depth <= parts_.size() && files_are_own_buckets(std::span(parts_).first(depth)) &&
         is_valid_utf8(entry.name);
}

void Scan::add_closed_bucket(const WalkEntry& entry, std::uint64_t bytes) {
  if (closed_floor_ && bytes <= *closed_floor_) return;
  if (closed_.size() >= 2 * kTopListSize) {
    std::ranges::sort(closed_, ranks_before);
    closed_.resize(kTopListSize);
    closed_floor_ = closed_.back().item.bytes;
    if (bytes <= *closed_floor_) return;
  }
  std::string path = lossy_text(entry.path);
  std::string label = bucket_label(path);
  closed_.push_back(ClosedBucket{DiskItem{std::move(label), std::move(path), bytes, 1}, entries_});
}

// The bucket of the ordinary files of the entry's directory; null where
// every file is a bucket of its own.
Scan::BucketTotals* Scan::shared_file_bucket(const WalkEntry& entry) {
  const auto depth = static_cast<std::size_t>(entry.depth) - 1;
  DirFrame& dir = frames_[depth];
  if (!dir.bucket_known) {
    dir.bucket_known = true;
    dir.bucket = nullptr;
    const bool own_buckets = depth <= parts_.size() && files_are_own_buckets(std::span(parts_).first(depth));
    // Deeper than any table row reaches, a folder whose own name the rule
    // does not look for shares its parent's bucket: deep trees then cost one
    // lookup per folder, not one scan of all its components.
    if (depth > kLongestBucketRow) {
      const DirFrame& parent = frames_[depth - 1];
      if (parent.bucket_known && parent.bucket != nullptr && !is_bucket_sensitive_name(parts_[depth - 1])) {
        dir.bucket = parent.bucket;
        return dir.bucket;
      }
    }
    if (!own_buckets) {
      parts_.resize(depth);
      parts_.emplace_back("x");
      dir.bucket = &buckets_[storage_bucket_path(home_, entry.path, parts_)];
    }
  }
  return dir.bucket;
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
  progress.elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
  progress.final = final;
  observer_->on_progress(progress);
}

ScanReport Scan::finish() {
  report_.top_files = top_files_.take();
  std::vector<ClosedBucket> ranked = std::move(closed_);
  ranked.reserve(ranked.size() + buckets_.size());
  for (auto& [path, totals] : buckets_) {
    if (totals.first == kNone) continue;  // only a measure that failed named it
    ranked.push_back(
        ClosedBucket{DiskItem{bucket_label(path), path, totals.bytes, totals.files}, totals.first});
  }
  std::ranges::sort(ranked, ranks_before);
  if (ranked.size() > kTopListSize) ranked.resize(kTopListSize);
  report_.top_dirs.reserve(ranked.size());
  for (auto& bucket : ranked) report_.top_dirs.push_back(std::move(bucket.item));
  if (tree_) report_.size_tree = tree_->finish();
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

ScanReport scan_home(const std::string& home, const ScanOptions& options, const CancelFlag& cancel,
                     ScanObserver* observer, Clock::time_point started, unsigned threads) {
  Scan scan(home, effective_limits(options), cancel, observer, started, threads, options.size_tree);
  const u128 scanned_at = epoch_ms_now();
  scan.scan_location(kHomeLocationLabel, home);
  ScanReport report = scan.finish();
  report.scanned_at_epoch_ms = scanned_at;
  return report;
}

}  // namespace

std::expected<ScanReport, std::string> build_scan_report(const ScanOptions& options, CancelFlag cancel,
                                                         ScanObserver* observer, unsigned threads) {
  const auto started = Clock::now();
  const auto home = find_home();
  if (!home) return std::unexpected("could not find home directory");
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, kMaxScanThreads);
  if (threads > 1) {
    try {
      return scan_home(*home, options, cancel, observer, started, threads);
    } catch (const std::bad_alloc&) {
      // The threads' stacks and buffers took memory the walk needed; their
      // work is undone with them.  Once more on this thread alone, which
      // needs the least.
    }
  }
  return scan_home(*home, options, cancel, observer, started, 1);
}

}  // namespace vardlune_lite
