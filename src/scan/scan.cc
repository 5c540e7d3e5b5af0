#include "scan/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <new>
#include <span>
#include <thread>

#include "base/locations.h"
#include "base/path_text.h"
#include "base/saturating_add.h"
#include "rules/directory_rules.h"
#include "rules/home_layout.h"
#include "scan/bucket_tally.h"
#include "scan/cold_prefetch.h"
#include "scan/descriptor_budget.h"
#include "scan/folder_rules.h"
#include "scan/measure.h"
#include "scan/measure_pool.h"
#include "scan/scan_listener.h"
#include "scan/scan_progress.h"
#include "scan/size_tree_listener.h"
#include "scan/stop_reasons.h"
#include "scan/top_files.h"
#include "scan/walker.h"

namespace vardlune_lite {
namespace {

using Clock = std::chrono::steady_clock;

// Finished measures are folded into the report once per this many entries
// (and whenever the walk must wait for them): often enough that the tools'
// descriptors and results do not pile up, seldom enough to cost nothing.
constexpr std::uint64_t kFoldStride = 256;

// Workers that run `du` beside the walk; the walk itself stays on the
// calling thread.  One more than the cores: a tool spends part of its short
// life starting and ending, which another one's work fills.  Two is the
// floor so a slow tool never holds up the next.
std::size_t measure_workers(unsigned threads) { return std::max<unsigned>(threads, 2) + 1; }

// Readers of a cold tree do not go deeper than this below a folder
// measured whole: each reader's path grows with the depth.
constexpr std::uint64_t kPrefetchDepth = 64;
// Readers of a cold tree: for the disk's queue, not for the cores.
constexpr std::size_t kPrefetchReaders = 8;
// The walk asks whether the tree is cold once per this many folders.
constexpr std::uint64_t kColdCheckStride = 32;

// One scan of the home folder.  Scan owns the walk loop: it takes the
// walker's items in turn, applies the stop rules (cancel, entry limit),
// classifies each folder and decides what happens to it (entered, skipped,
// measured whole), keeps the totals, the lists of the report and the order
// of its records, and hands measured folders to the workers (or measures
// them itself).  What it counts goes out as events to its listeners
// (scan_listener.h): the bucket tally always, the size tree and progress
// when asked for.  With more than one thread it also runs the measuring
// workers, the walker's read-ahead and, on a cold tree, the readers; all
// of them may be given up midway, and the report stays the one a scan on
// one thread makes.
class Scan {
 public:
  Scan(std::string home, ScanLimits limits, CancelFlag cancel, ScanObserver* observer,
       Clock::time_point started, unsigned threads, bool size_tree, const ScanTuning& tuning)
      : home_(std::move(home)),
        limits_(limits),
        cancel_(std::move(cancel)),
        started_(started),
        tally_(home_) {
    listeners_.push_back(&tally_);
    if (size_tree) listeners_.push_back(&tree_.emplace(home_, tuning.size_tree_backlog));
    if (observer != nullptr) listeners_.push_back(&progress_.emplace(*observer, started));
    if (threads <= 1) return;
    // Under a low descriptor limit fewer workers (or none) measure, so that
    // the walk always has what it needs.
    plan_ = plan_descriptors(scan_descriptor_allowance(), measure_workers(threads), kAheadDescriptors);
    if (plan_.measure_workers == 0) return;
    pool_.emplace(plan_.measure_workers, plan_.measure_queue, cancel_.get());
    // Not one thread could be started: measured here, without reading ahead.
    if (pool_->workers() == 0) pool_.reset();
  }

  void scan_location(std::string_view label, const std::string& location);
  ScanReport finish();

 private:
  enum class Step { Continue, NextLocation, Stop };
  // A folder being measured: its "could not measure" record in `skipped`,
  // dropped once the measure succeeds.
  struct PendingMeasure {
    std::size_t skipped_index;
  };

  Step handle(std::optional<WalkItem> item, Walker& walker, ScanRoot& root, const std::string& location);
  void handle_entry(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void handle_directory(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void measure(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  std::expected<UniqueFd, WalkError> open_to_measure(Walker& walker, ScanRoot& root);
  void measure_here(std::size_t id, int dir_fd, Walker& walker, ScanRoot& root);
  void measure_handed_back(Walker& walker, ScanRoot& root);
  void wait_for_listeners(Walker& walker, ScanRoot& root);
  bool listeners_hold_too_much() const;
  bool make_room(int error_number, Walker& walker, ScanRoot& root);
  void handle_file(const WalkEntry& entry, Walker& walker, ScanRoot& root);
  void fold(std::vector<MeasurePool::Result> results, ScanRoot& root);
  bool finish_measuring(Walker& walker, ScanRoot& root);
  void add_bytes(ScanRoot& root, std::uint64_t bytes);
  CountedEntry counted(const WalkEntry& entry, std::size_t parts) const {
    return CountedEntry{entry, entries_, std::span(parts_).first(parts)};
  }
  void start_prefetch_when_cold();

  const std::string home_;
  const ScanLimits limits_;
  const CancelFlag cancel_;
  const Clock::time_point started_;

  ScanReport report_;
  std::uint64_t entries_ = 0;
  TopFiles top_files_;
  BucketTally tally_;
  std::optional<SizeTreeListener> tree_;
  std::optional<ScanProgressReporter> progress_;
  std::vector<ScanListener*> listeners_;

  // The components below the home folder of the directory met last at each
  // depth: parts_[d - 1] is the name of the directory at depth d on the way to
  // the current entry.  One stack shared by all depths, so memory follows the
  // depth, not its square.
  Components parts_;

  DescriptorPlan plan_;
  std::optional<MeasurePool> pool_;
  // Readers of the location being walked, started once the tree shows it
  // is cold (and at once for the locations after that).
  ColdDetector cold_;
  std::optional<ColdPrefetch> prefetch_;
  std::uint64_t folders_seen_ = 0;
  // Folders the workers handed back for want of descriptors, processes or
  // memory, to be measured on this thread.
  std::deque<std::pair<std::size_t, UniqueFd>> handed_back_;
  std::vector<PendingMeasure> measures_;
  std::vector<std::size_t> measured_;  // skipped records to drop: their folders were measured
  std::size_t stopped_measures_ = 0;   // failed while a cancel was pending
};

void Scan::scan_location(std::string_view label, const std::string& location) {
  struct stat st {};
  if (::stat(location.c_str(), &st) != 0) {
    report_.skipped.push_back({lossy_text(location), "path does not exist"});
    return;
  }
  ScanRoot root{std::string(label), lossy_text(location), 0, 0, 0, false};
  parts_.clear();
  WalkerOptions options{
      .max_depth = limits_.max_depth, .max_open = plan_.walk, .read_ahead = pool_ && plan_.read_ahead > 0};
  if (pool_) {
    // Only folders the walk will enter are read ahead: never one the rules
    // leave out or measure whole.  What reading ahead decides comes back
    // with the folder's entry.
    options.folder_action = FolderRules(location);
  }
  Walker walker(location, std::move(options));
  if (pool_ && plan_.prefetch > 0) {
    prefetch_.emplace(location, PrefetchOptions{.readers = kPrefetchReaders,
                                                .descriptors = plan_.prefetch,
                                                .max_depth = std::min(limits_.max_depth, kPrefetchDepth),
                                                .max_entries = limits_.max_entries - entries_,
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
  if (pool_ || !handed_back_.empty()) {
    if (listeners_hold_too_much()) wait_for_listeners(walker, root);
    if (entries_ % kFoldStride == 0 && pool_ && pool_->has_results()) {
      fold(pool_->take_results(), root);
      measure_handed_back(walker, root);
    }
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
  const std::span<const std::string> parts(parts_);
  // Decided once: by reading ahead when it listed the folder, else now.
  switch (entry.action ? *entry.action : directory_action(parts.back(), parts)) {
    case DirectoryAction::Descend: {
      ++root.dirs;
      ++report_.total_dirs;
      const CountedEntry folder = counted(entry, depth);
      for (ScanListener* listener : listeners_) listener->folder_entered(folder);
      start_prefetch_when_cold();
      return;
    }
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
  const std::size_t id = measures_.size();
  measures_.push_back(PendingMeasure{report_.skipped.size()});
  report_.skipped.push_back({lossy_text(entry.path), "could not measure skipped directory"});
  auto dir = open_to_measure(walker, root);
  if (!dir) return;  // not a directory any more, or gone: not measured
  const CountedEntry folder = counted(entry, static_cast<std::size_t>(entry.depth));
  for (ScanListener* listener : listeners_) listener->measure_queued(folder, id);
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

bool Scan::listeners_hold_too_much() const {
  return std::ranges::any_of(listeners_,
                             [](const ScanListener* listener) { return listener->holds_too_much(); });
}

// A listener holds too much behind a measure it waits for (the size tree):
// the walk waits for answers until it holds little enough, which is when
// that one measure is answered, not every tool running or queued after it.
void Scan::wait_for_listeners(Walker& walker, ScanRoot& root) {
  while (listeners_hold_too_much()) {
    const bool running = pool_ && pool_->busy();
    if (!running && handed_back_.empty()) return;  // nothing left to answer
    if (running) fold(pool_->wait_any(), root);
    measure_handed_back(walker, root);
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
    if (result.bytes) {
      add_bytes(root, *result.bytes);
      measured_.push_back(measures_[result.id].skipped_index);
    } else if (cancel_->load(std::memory_order_relaxed)) {
      ++stopped_measures_;
    }
    for (ScanListener* listener : listeners_) listener->measure_answered(result.id, result.bytes);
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
  add_bytes(root, length);
  ++report_.total_files;
  ++root.files;
  if (length > 0) top_files_.offer(entry.path, entry.name, length);
  // The file's folder's components (the location's own entry has none).
  const std::size_t folder_depth = entry.depth == 0 ? 0 : static_cast<std::size_t>(entry.depth) - 1;
  const CountedEntry file = counted(entry, std::min(folder_depth, parts_.size()));
  for (ScanListener* listener : listeners_) listener->file_counted(file, length);
}

void Scan::add_bytes(ScanRoot& root, std::uint64_t bytes) {
  root.bytes = saturating_add(root.bytes, bytes);
  report_.total_bytes = saturating_add(report_.total_bytes, bytes);
}

ScanReport Scan::finish() {
  report_.top_files = top_files_.take();
  report_.top_dirs = tally_.take_top();
  if (tree_) report_.size_tree = tree_->finish();
  if (progress_) progress_->finish(entries_, home_);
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
                     ScanObserver* observer, Clock::time_point started, unsigned threads,
                     const ScanTuning& tuning) {
  Scan scan(home, effective_limits(options), cancel, observer, started, threads, options.size_tree, tuning);
  const u128 scanned_at = epoch_ms_now();
  scan.scan_location(kHomeLocationLabel, home);
  ScanReport report = scan.finish();
  report.scanned_at_epoch_ms = scanned_at;
  return report;
}

}  // namespace

std::expected<ScanReport, std::string> build_scan_report(const ScanOptions& options, CancelFlag cancel,
                                                         ScanObserver* observer, unsigned threads,
                                                         const ScanTuning& tuning) {
  const auto started = Clock::now();
  const auto home = find_home();
  if (!home) return std::unexpected("could not find home directory");
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, kMaxScanThreads);
  if (threads > 1) {
    try {
      return scan_home(*home, options, cancel, observer, started, threads, tuning);
    } catch (const std::bad_alloc&) {
      // The threads' stacks and buffers took memory the walk needed; their
      // work is undone with them.  Once more on this thread alone, which
      // needs the least.
    }
  }
  return scan_home(*home, options, cancel, observer, started, 1, tuning);
}

}  // namespace vardlune_lite
