/*
 * Keeps running totals of bytes and files from the walk's events and passes them to an observer at
 * a limited rate. Events that carry an entry go through seen(), which decides by entry number and
 * then by clock whether report() is due. finish() goes straight to report(), so the closing call
 * is made however recent the last one was.
 */
#include "scan/scan_progress.h"

#include <string>

#include "base/locations.h"
#include "base/path_text.h"
#include "base/saturating_add.h"

namespace vardlune_lite {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Entries between two readings of the clock.
constexpr std::uint64_t kProgressStride = 256;

}  // namespace

// The totals are raised before seen(), so a report made on this entry already includes the file.
void ScanProgressReporter::file_counted(const CountedEntry& file, std::uint64_t bytes) {
  bytes_ = saturating_add(bytes_, bytes);
  ++files_;
  seen(file);
}

void ScanProgressReporter::measure_answered(std::size_t, std::optional<std::uint64_t> bytes) {
  // A folder that could not be measured leaves the total as it was. A measured one adds bytes but
  // nothing to files_, and never triggers a report by itself.
  if (bytes) bytes_ = saturating_add(bytes_, *bytes);
}

void ScanProgressReporter::seen(const CountedEntry& entry) {
  // With next_check_ at 0 the first entry reads the clock; if its number is 1, entries 2 to 256
  // return here and 257 reads it again. Comparing with a threshold also works when some numbers
  // never reach this listener.
  if (entry.number < next_check_) return;
  next_check_ = entry.number + kProgressStride;
  const auto now = Clock::now();
  if (now - last_report_ < kProgressInterval) return;
  report(entry.number, entry.entry.path, now, false);
}

void ScanProgressReporter::finish(std::uint64_t entries, std::string_view location) {
  // The added slash makes report() name the location itself rather than its parent.
  report(entries, std::string(location) + "/", Clock::now(), true);
}

// `path` is an entry's: its folder is what the walk is reading.
void ScanProgressReporter::report(std::uint64_t entries, std::string_view path, Clock::time_point now,
                                  bool final) {
  last_report_ = now;
  // Cutting the last component off /a/b/c.txt leaves /a/b/, shown as /a/b; a bare "/" keeps its
  // slash. current_dir points into this local string, so an observer must copy it to keep it after
  // on_progress returns.
  const std::string dir = lossy_text(path.substr(0, path.size() - last_component(path).size()));
  ScanProgress progress;
  progress.entries = entries;
  progress.bytes = bytes_;
  progress.files = files_;
  progress.current_dir = dir.size() > 1 && dir.back() == '/' ? std::string_view(dir).substr(0, dir.size() - 1)
                                                             : std::string_view(dir);
  progress.elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count());
  progress.final = final;
  observer_.on_progress(progress);
}

}  // namespace vardlune_lite
