#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "platform/process.h"
#include "scan/scan.h"
#include "scan/stop_reasons.h"

namespace vardlune_lite::cli {
namespace {

// Set before the handler is installed and never changed after; the handler
// only performs an atomic store on it, which is async-signal-safe because
// the atomic is lock-free.
std::atomic<bool>* g_cancel = nullptr;
std::atomic<int> g_interrupts{0};

extern "C" void on_interrupt(int) {
  if (g_interrupts.fetch_add(1) > 0) {
    kill_running_children();  // none may outlive us
    _exit(130);
  }
  if (g_cancel != nullptr) g_cancel->store(true);
}

extern "C" void on_terminate(int signal) {
  kill_running_children();
  _exit(128 + signal);
}

// One status line on a terminal's standard error, rewritten in place.
class TerminalProgress final : public ScanObserver {
 public:
  void on_progress(const ScanProgress& p) override {
    if (p.final) {
      std::fputs("\r\033[K", stderr);
      return;
    }
    const std::string dir = terminal_tail(p.current_dir, 60);
    std::fprintf(stderr, "\r\033[K%llu entries, %s, %.1fs  %s", static_cast<unsigned long long>(p.entries),
                 human_size(p.bytes).c_str(), static_cast<double>(p.elapsed_ms) / 1000.0, dir.c_str());
    std::fflush(stderr);
  }
};

void print_items(const char* title, const std::vector<DiskItem>& items, std::size_t limit, bool show_files) {
  std::cout << '\n' << title << '\n';
  if (items.empty()) std::cout << "  (none)\n";
  for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
    const DiskItem& item = items[i];
    std::cout << fmt::format("  {:>9}  {}", human_size(item.bytes), terminal_text(item.path));
    if (show_files) std::cout << fmt::format("  ({} file{})", item.files, item.files == 1 ? "" : "s");
    std::cout << '\n';
  }
}

// The size tree's first levels, indented, each folder's largest first.
void print_tree(const SizeTreeNode& node, std::size_t limit, int levels, int indent) {
  for (std::size_t i = 0; i < node.children.size() && i < limit; ++i) {
    const SizeTreeNode& child = node.children[i];
    std::cout << fmt::format("  {:>9}  {}{}{}\n", human_size(child.bytes),
                             std::string(2 * static_cast<std::size_t>(indent), ' '),
                             terminal_text(child.name), child.kind == SizeTreeKind::File ? "" : "/");
    if (levels > 1) print_tree(child, limit, levels - 1, indent + 1);
  }
  const std::size_t hidden = node.children.size() > limit ? node.children.size() - limit : 0;
  const std::uint64_t rest = node.other_count + hidden;
  if (rest > 0) {
    std::cout << fmt::format("  {:>9}  {}({} more)\n", "",
                             std::string(2 * static_cast<std::size_t>(indent), ' '), rest);
  }
}

void print_summary(const ScanReport& r, std::size_t limit) {
  for (const ScanRoot& root : r.roots) {
    std::cout << fmt::format("{}: {}\n", terminal_text(root.label), terminal_text(root.path));
  }
  std::cout << fmt::format("Total: {} in {} files and {} folders, scanned in {:.1f}s{}\n",
                           human_size(r.total_bytes), r.total_files, r.total_dirs,
                           static_cast<double>(r.duration_ms) / 1000.0,
                           r.cancelled ? " (cancelled: partial results)" : "");
  for (const ScanError& s : r.skipped) {
    if (is_entry_limit_reason(s.reason)) {
      std::cout << fmt::format("Stopped early: {} (raise it with --max-entries)\n", s.reason);
    }
  }
  print_items("Largest folders:", r.top_dirs, limit, true);
  print_items("Largest files:", r.top_files, limit, false);
  if (r.size_tree) {
    std::cout << "\nWhere the space is (two levels):\n";
    print_tree(*r.size_tree, limit, 2, 0);
  }
  std::cout << fmt::format("\nSkipped: {} paths. Could not read: {} paths. Use --json for the full report.\n",
                           r.skipped.size(), r.errors.size());
}

// The JSON route's rule for a limit, so that "-1" is refused here as there
// instead of wrapping round to 2^64 - 1.
std::string check_scan_limit(std::string& text) {
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_number()) value = text;
  const auto limit = decode_scan_limit(value);
  return limit ? std::string() : limit.error();
}

// The same rule, and no more threads than a scan uses.
std::string check_thread_count(std::string& text) {
  if (std::string error = check_scan_limit(text); !error.empty()) return error;
  unsigned long long count = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), count);
  if (parsed.ec != std::errc() || count > kMaxScanThreads) {
    return fmt::format("invalid value: integer `{}`, expected at most {}", text, kMaxScanThreads);
  }
  return {};
}

}  // namespace

void add_scan_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("scan", "Scan the home folder and print what takes the most space.");
  struct Flags {
    std::optional<std::uint64_t> max_entries;
    std::optional<std::uint64_t> max_depth;
    bool json = false;
    std::size_t top = 15;
    unsigned threads = 0;
    bool size_tree = false;
  };
  auto flags = std::make_shared<Flags>();
  const CLI::Validator scan_limit(check_scan_limit, "UINT64");
  sub->add_option("--max-entries", flags->max_entries,
                  fmt::format("Largest number of entries to read (default {})", kDefaultMaxEntries))
      ->check(scan_limit);
  sub->add_option("--max-depth", flags->max_depth,
                  fmt::format("Deepest folder level to read (default {})", kDefaultMaxDepth))
      ->check(scan_limit);
  sub->add_option("--top", flags->top, "Rows to show per list in the summary (default 15, at most 50)")
      ->check(scan_limit);
  sub->add_flag("--json", flags->json, "Print the scan report as JSON");
  sub->add_flag("--size-tree", flags->size_tree,
                "Also build the size tree: the largest items in every folder, down to any depth");
  sub->add_option(
         "--threads", flags->threads,
         fmt::format("Threads to use; 1 walks and measures on one thread, 0 (default) uses every core "
                     "(at most {})",
                     kMaxScanThreads))
      ->check(CLI::Validator(check_thread_count, "UINT"));
  sub->callback([flags, &exit_code] {
    const CancelFlag cancel = make_cancel_flag();
    g_cancel = cancel.get();
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = on_terminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    TerminalProgress progress;
    const bool live = ::isatty(STDERR_FILENO) != 0;
    std::expected<ScanReport, std::string> report;
    try {
      report = build_scan_report(ScanOptions{flags->max_entries, flags->max_depth, flags->size_tree}, cancel,
                                 live ? &progress : nullptr, flags->threads);
    } catch (const std::bad_alloc&) {
      report = std::unexpected("out of memory");
    } catch (const std::exception& e) {
      report = std::unexpected(e.what());
    }
    if (!report) {
      std::cerr << "vardlune scan: " << report.error() << '\n';
      exit_code = 1;
      return;
    }
    if (flags->json) {
      std::cout << to_json(*report) << '\n';
    } else {
      print_summary(*report, flags->top);
    }
    exit_code = 0;
  });
}

}  // namespace vardlune_lite::cli
