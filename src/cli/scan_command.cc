/*
 * Registers the `scan` subcommand and runs it. Flags arrive as text, read_flags() turns them into
 * a ScanChoice or an error message, and the callback then installs the signal handlers, builds the
 * report and prints it as JSON or as a summary. The handlers and the callback share g_cancel: the
 * first Ctrl-C only raises that flag, so the scan can return a partial report that is still
 * printed. The result goes to standard output; progress and messages go to standard error, which
 * keeps piped JSON parseable.
 */
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <new>
#include <tuple>

#include "cli/cli.h"
#include "cli/readable.h"
#include "cli/scan_summary.h"
#include "cli/terminal_text.h"
#include "platform/process.h"
#include "scan/scan.h"
#include "scan/top_files.h"

namespace vardlune_lite::cli {
namespace {

// Used both for the check in read_flags() and for the help text of --top, so the two cannot
// disagree.
constexpr std::uint64_t kMaxListed = kTopListSize;

// Set before the handler is installed and never changed after; the handler
// only performs an atomic store on it, which is async-signal-safe because
// the atomic is lock-free.
std::atomic<bool>* g_cancel = nullptr;
std::atomic<int> g_interrupts{0};

// fetch_add returns the count before this signal: 0 on the first Ctrl-C, which asks the scan to
// stop, and 1 on the second, which ends the process without waiting for it.
extern "C" void on_interrupt(int) {
  if (g_interrupts.fetch_add(1) > 0) {
    kill_running_children();  // none may outlive us
    // _exit and not exit: static destructors and stream flushing are not async-signal-safe.
    _exit(130);
  }
  if (g_cancel != nullptr) g_cancel->store(true);
}

// Gives the status a shell reports for a process killed by the signal: SIGTERM is 15, so 128 + 15
// = 143; SIGHUP is 1, so 129. Unlike Ctrl-C, no partial report is printed.
extern "C" void on_terminate(int signal) {
  kill_running_children();
  _exit(128 + signal);
}

// One status line on a terminal's standard error, rewritten in place.
class TerminalProgress final : public ScanObserver {
 public:
  void on_progress(const ScanProgress& p) override {
    // The last call only wipes the line, so that the summary or an error message starts on a clean
    // row.
    if (p.final) {
      std::fputs("\r\033[K", stderr);
      return;
    }
    // The end of the path is kept, as its start changes least. The cut also keeps the line short:
    // a line that wraps could not be rewritten with "\r", which returns only to the start of the
    // current row.
    const std::string dir = terminal_tail(p.current_dir, 60);
    std::fputs(fmt::format("\r\033[K{}, {}, {:.1f} s  {}", count_of(p.entries, "entry", "entries"),
                           human_size(p.bytes), static_cast<double>(p.elapsed_ms) / 1000.0, dir)
                   .c_str(),
               stderr);
    std::fflush(stderr);
  }
};

// A flag's whole number, or the message that says what it takes.  Read
// here rather than by CLI11, whose words ("expected u64") are a programmer's.
std::expected<std::uint64_t, std::string> whole_number(std::string_view flag, const std::string& text,
                                                       std::uint64_t least, std::uint64_t most) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or sign and stops at the first character that is not a
  // digit, so the check on ptr is what refuses "12x". A number too large for 64 bits sets ec. Both
  // bounds are inclusive.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || value < least || value > most) {
    return std::unexpected(fmt::format("{} expects a whole number from {} to {}, not \"{}\"", flag, least,
                                       most, terminal_text(text)));
  }
  return value;
}

// The flags as typed; the numbers are read in the callback.
struct ScanFlags {
  // Unset means the flag was not given, which differs from an empty value: `--top ""` is refused
  // by whole_number().
  std::optional<std::string> max_entries, max_depth, top, threads;
  bool json = false;
  bool size_tree = false;
};

struct ScanChoice {
  ScanOptions options;
  std::size_t top = 15;
  unsigned threads = 0;
};

// Stops at the first bad flag, so one message is shown even when several are wrong. A flag left
// out keeps the default already in ScanChoice.
std::expected<ScanChoice, std::string> read_flags(const ScanFlags& flags) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  ScanChoice choice;
  choice.options.size_tree = flags.size_tree;
  // The tuples hold pointers, so the loop writes straight into choice.options; both flags take 1
  // or more with no upper bound but the type's.
  for (const auto& [flag, text, field] :
       {std::tuple{"--max-entries", &flags.max_entries, &choice.options.max_entries},
        std::tuple{"--max-depth", &flags.max_depth, &choice.options.max_depth}}) {
    if (!text->has_value()) continue;
    const auto value = whole_number(flag, **text, 1, kMost);
    if (!value) return std::unexpected(value.error());
    *field = *value;
  }
  if (flags.top) {
    // 0 is allowed here, unlike for the two limits above. The upper bound also makes the narrowing
    // cast below lossless, as it does for --threads.
    const auto top = whole_number("--top", *flags.top, 0, kMaxListed);
    if (!top) return std::unexpected(top.error());
    choice.top = static_cast<std::size_t>(*top);
  }
  if (flags.threads) {
    const auto threads = whole_number("--threads", *flags.threads, 0, kMaxScanThreads);
    if (!threads) return std::unexpected(threads.error());
    choice.threads = static_cast<unsigned>(*threads);
  }
  return choice;
}

}  // namespace

void add_scan_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("scan", "Scan the home folder and print what takes the most space.");
  // Parsing happens after this function has returned, so the callback shares ownership of the
  // flags. exit_code is held by reference and must outlive the parse.
  auto flags = std::make_shared<ScanFlags>();
  sub->add_option("--max-entries", flags->max_entries,
                  fmt::format("Most files and folders to read, 1 or more (default {})", kDefaultMaxEntries))
      ->type_name("N");
  sub->add_option("--max-depth", flags->max_depth,
                  fmt::format("Deepest folder level to read, 1 or more (default {})", kDefaultMaxDepth))
      ->type_name("N");
  sub->add_option("--top", flags->top,
                  fmt::format("Rows to show per list in the summary (default 15, at most {})", kMaxListed))
      ->type_name("N");
  sub->add_flag("--json", flags->json,
                "Print the scan report as JSON (names as they are, sizes in bytes); a cancelled scan "
                "still prints its report, with \"cancelled\": true");
  sub->add_flag("--size-tree", flags->size_tree,
                "Also build the size tree: the largest items in every folder, down to any depth");
  sub->add_option(
         "--threads", flags->threads,
         fmt::format("Threads to use; 1 walks and measures on one thread, 0 (default) uses every core "
                     "(at most {})",
                     kMaxScanThreads))
      ->type_name("N");
  sub->footer(
      "Ctrl-C stops the scan and prints what was found so far, marked as cancelled, then exits with\n"
      "status 130; a second Ctrl-C exits at once.  Exit status: 0 done, 1 the scan failed or its\n"
      "output could not be written, 2 usage error, 130 cancelled, 143 ended by SIGTERM.");
  sub->callback([flags, &exit_code] {
    const auto choice = read_flags(*flags);
    if (!choice) {
      std::cerr << "vardlune scan: " << choice.error() << '\n';
      exit_code = 2;
      return;
    }
    const CancelFlag cancel = make_cancel_flag();
    g_cancel = cancel.get();
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // The same struct is reused: sigaction copies it, so changing the handler now leaves SIGINT's
    // as installed.
    action.sa_handler = on_terminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    TerminalProgress progress;
    // Control codes belong on a terminal only; with standard error redirected, no observer is
    // passed.
    const bool live = ::isatty(STDERR_FILENO) != 0;
    std::expected<ScanReport, std::string> report;
    try {
      // This handler for bad_alloc has to precede the one for std::exception, its base class, or
      // its own message would never be used.
      report = build_scan_report(choice->options, cancel, live ? &progress : nullptr, choice->threads);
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
    try {
      if (flags->json) {
        std::cout << to_json(*report) << '\n';
      } else {
        // effective_limits() gives the limits in force, so the summary can name them even when no
        // flag was typed.
        print_summary(std::cout, *report, {choice->top, effective_limits(choice->options)});
      }
    } catch (const std::bad_alloc&) {
      // The report was built but its text could not be: a failure, not an abort.
      std::cout.flush();
      std::cerr << "vardlune scan: out of memory\n";
      exit_code = 1;
      return;
    }
    // Partial results are not a finished scan: a script must not take them for one.
    if (report->cancelled) std::cerr << "vardlune scan: cancelled; the report is partial\n";
    exit_code = report->cancelled ? 130 : 0;
  });
}

}  // namespace vardlune_lite::cli
