/*
 * Writes a scan report as text for a person: roots, totals, limits, largest folders, largest files
 * and, when the report has one, two levels of the size tree. print_summary() sets that order and
 * passes the same row limit to each list. The helpers write straight to the stream and keep no
 * state. Sizes sit in a column nine characters wide, so that names line up across the sections.
 */
#include "cli/scan_summary.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>

#include "cli/readable.h"
#include "cli/terminal_text.h"
#include "scan/stop_reasons.h"

namespace vardlune_lite::cli {
namespace {

// A bucket is a single file when a file lies where each entry is a bucket of
// its own (directly in the home folder, say).  The report's buckets do not
// say so; the list of largest files does when it holds the file, and
// otherwise the disk is asked.
bool is_file_bucket(const DiskItem& bucket, const ScanReport& report) {
  // Settles most buckets without a search or a disk access; one measured whole has a count of 0
  // and also ends here.
  if (bucket.files != 1) return false;
  if (std::ranges::any_of(report.top_files, [&](const DiskItem& f) { return f.path == bucket.path; })) {
    return true;
  }
  // lstat does not follow links, so a symbolic link to a file is not taken for a file. If the path
  // has gone or cannot be read, the bucket is listed as a folder.
  struct stat st {};
  return ::lstat(bucket.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder measured whole has a size but no file count.
std::string files_note(const DiskItem& item) {
  // Without this, such a folder would read "(0 files)" beside a size. One with no bytes either
  // does read "(0 files)".
  if (item.files == 0 && item.bytes > 0) return "(sized whole)";
  return fmt::format("({})", count_of(item.files, "file"));
}

void print_buckets(std::ostream& out, const ScanReport& report, std::size_t rows) {
  // The smaller of the two keeps `begin() + shown` and the loop within the list when it has fewer
  // rows than asked for.
  const std::size_t shown = std::min(rows, report.top_dirs.size());
  // Only rows that will be printed count, so the heading does not promise files that the row limit
  // hides.
  const bool any_file = std::any_of(report.top_dirs.begin(), report.top_dirs.begin() + shown,
                                    [&](const DiskItem& item) { return is_file_bucket(item, report); });
  out << '\n' << (any_file ? "Largest folders, and files on their own:" : "Largest folders:") << '\n';
  if (shown == 0) out << "  (none)\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const DiskItem& item = report.top_dirs[i];
    out << fmt::format("  {:>9}  {}  {}\n", human_size(item.bytes), terminal_text(item.path),
                       is_file_bucket(item, report) ? "(a file on its own)" : files_note(item));
  }
}

void print_files(std::ostream& out, const std::vector<DiskItem>& files, std::size_t rows) {
  out << "\nLargest files:\n";
  if (files.empty()) out << "  (none)\n";
  for (std::size_t i = 0; i < files.size() && i < rows; ++i) {
    out << fmt::format("  {:>9}  {}\n", human_size(files[i].bytes), terminal_text(files[i].path));
  }
}

// The size tree's first levels, indented, each folder's largest first.
void print_tree(std::ostream& out, const SizeTreeNode& node, std::size_t rows, int levels, int indent) {
  // Two spaces per level, put after the size column, so sizes stay aligned while names step
  // inwards.
  const std::string pad(2 * static_cast<std::size_t>(indent), ' ');
  for (std::size_t i = 0; i < node.children.size() && i < rows; ++i) {
    const SizeTreeNode& child = node.children[i];
    const char* mark = child.kind == SizeTreeKind::File       ? ""
                       : child.kind == SizeTreeKind::Measured ? "/  (sized whole)"
                                                              : "/";
    out << fmt::format("  {:>9}  {}{}{}\n", human_size(child.bytes), pad, terminal_text(child.name), mark);
    // `levels` counts down and ends the recursion at 1: called with 2, this prints the children
    // and their children. The row limit applies anew in each folder.
    if (levels > 1) print_tree(out, child, rows, levels - 1, indent + 1);
  }
  // The comparison comes first because the subtraction is unsigned and would wrap. With 20
  // children, 15 rows and an other_count of 7, 5 are hidden and the line says "(12 more)".
  const std::size_t hidden = node.children.size() > rows ? node.children.size() - rows : 0;
  const std::uint64_t rest = node.other_count + hidden;
  if (rest > 0) out << fmt::format("  {:>9}  {}({} more)\n", "", pad, count_text(rest));
}

// The depth limit is stated after every scan, the entry limit only when a skipped path gives it as
// the reason.
void print_limits(std::ostream& out, const ScanReport& report, const ScanLimits& limits) {
  out << fmt::format(
      "Counted up to {} deep; anything deeper is not in these numbers (--max-depth {} goes deeper).\n",
      count_of(limits.max_depth, "folder level"), deeper_than(limits.max_depth));
  if (std::ranges::any_of(report.skipped,
                          [](const ScanError& s) { return is_entry_limit_reason(s.reason); })) {
    out << fmt::format("Stopped early after {}, the entry limit (raise it with --max-entries).\n",
                       count_of(limits.max_entries, "entry", "entries"));
  }
}

}  // namespace

// Doubling wins above 10 levels, adding ten below: 4 gives max(8, 14) = 14, and 20 gives max(40,
// 30) = 40. Each sum is checked before it is made, so a huge depth yields the largest value
// instead of wrapping to a small one.
std::uint64_t deeper_than(std::uint64_t depth) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t twice = depth > kMost / 2 ? kMost : depth * 2;
  const std::uint64_t ten_more = depth > kMost - 10 ? kMost : depth + 10;
  return std::max(twice, ten_more);
}

void print_summary(std::ostream& out, const ScanReport& r, const SummaryOptions& options) {
  for (const ScanRoot& root : r.roots) {
    out << fmt::format("{}: {}\n", terminal_text(root.label), terminal_text(root.path));
  }
  out << fmt::format("Total: {} in {} and {}, scanned in {}{}\n", human_size(r.total_bytes),
                     count_of(r.total_files, "file"), count_of(r.total_dirs, "folder"),
                     duration_text(static_cast<std::uint64_t>(r.duration_ms)),
                     r.cancelled ? " (cancelled: partial results)" : "");
  print_limits(out, r, options.limits);
  print_buckets(out, r, options.rows);
  print_files(out, r.top_files, options.rows);
  // The report holds a tree only in some cases, so the pointer-like member is tested before it is
  // dereferenced.
  if (r.size_tree) {
    out << "\nWhere the space is (two levels):\n";
    print_tree(out, *r.size_tree, options.rows, 2, 0);
  }
  out << fmt::format("\nSkipped: {}. Could not read: {}. Use --json for the full report.\n",
                     count_of(r.skipped.size(), "path"), count_of(r.errors.size(), "path"));
}

}  // namespace vardlune_lite::cli
