// The scan with folders measured beside the walk gives the report of the
// one-thread scan, byte for byte but for its timings; and a cancel ends it
// promptly with every `du` gone.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scan/scan.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::ScopedEnv;
using testing::StubPath;
using testing::TempTree;

std::size_t open_descriptors() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

// No child of this process is left, running or zombie.
bool no_children_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// The stand-in `du`, run in the folder it measures, once per measured
// folder: `checks` (which may sleep or fail), then the number of entries
// `ls -a` lists as the size.  Shell built-ins only, since a fork per step
// made these tests cost several times more; `cd -P .` puts the folder's
// physical path in PWD.
std::string stand_in_du(std::string_view checks) {
  std::string script = "cd -P . || exit 1\n";
  script += checks;
  script +=
      "n=2\n"
      "for f in .* *; do\n"
      "  case $f in .|..) continue;; esac\n"
      "  if [ -e \"$f\" ] || [ -L \"$f\" ]; then n=$((n + 1)); fi\n"
      "done\n"
      "printf '%s\\t.\\n' \"$n\"\n";
  return script;
}

class ScanConcurrency : public ::testing::Test {
 protected:
  ScanConcurrency() : home_env_("HOME", home_.root()) {
    // Sizes follow the folder's contents; some folders answer late, one never
    // answers well, so results come back out of walk order.
    stubs_.stub("du",
                stand_in_du("case ${PWD##*/} in *slow*) sleep 0.2;; esac\n"
                            "case ${PWD##*/} in *broken*) echo 'du: cannot read' >&2; exit 1;; esac\n"));
  }

  std::string scan_json(unsigned threads, ScanOptions options = {100000000, 64}) {
    auto report = build_scan_report(options, std::make_shared<std::atomic<bool>>(false), nullptr, threads);
    EXPECT_TRUE(report.has_value());
    if (!report) return {};
    report->scanned_at_epoch_ms = 0;
    report->duration_ms = 0;
    return to_json(*report);
  }

  void expect_same_reports(ScanOptions options = {100000000, 64}) {
    const std::string single = scan_json(1, options);
    for (const unsigned threads : {2u, 4u}) {
      EXPECT_EQ(scan_json(threads, options), single) << threads << " threads";
    }
  }

  TempTree home_;
  ScopedEnv home_env_;
  StubPath stubs_;
};

// Every kind of record at once: measured folders that succeed, answer late
// or fail, skipped folders, files with equal sizes in many buckets (ties in
// both top lists), a `.git` that is a file, files directly in the home
// folder and in Library/Caches, links and names that are not UTF-8.
void fill_mixed_home(const TempTree& home) {
  for (int i = 0; i < 120; ++i) home.file("loose-" + std::to_string(i), 100 * (i % 7));
  for (int p = 0; p < 12; ++p) {
    const std::string project = "code/project-" + std::to_string(p) + "/";
    home.file(project + "main.c", 500);
    home.file(project + "node_modules/pkg/index.js", 1);
    home.file(project + (p % 3 == 0 ? "slow-cache/" : "src/") + "x.c", 500);
    home.file(project + "build/out.o", 10);
    if (p % 4 == 1) home.file(project + ".git", 41);  // a worktree's pointer file
    if (p % 4 == 2) home.file(project + ".git/HEAD", 41);
    if (p % 5 == 0) home.file(project + "broken/target/x", 3);
    if (p % 5 == 1) home.dir(project + "slow/.venv/lib");
  }
  home.file("Library/Caches/com.example.app/blob", 7);
  home.file("Library/Caches/org.slow.tool/blob", 7);
  for (int i = 0; i < 60; ++i) home.file("Library/Caches/loose-" + std::to_string(i) + ".db", 300);
  home.file("Library/Preferences/x.plist", 10);
  home.file(".ssh/id_rsa", 10);
  home.file("Documents/bad\xFFname", 500);
  home.file(
      "\xFE"
      "-loose",
      500);
  home.file(
      "\xFD"
      "-loose",
      500);
  home.symlink(home.root(), "Documents/loop");
}

TEST_F(ScanConcurrency, SameReportAsOneThreadOnMixedTrees) {
  fill_mixed_home(home_);
  expect_same_reports();
  expect_same_reports(ScanOptions{150, 64});  // the limit falls while folders are being measured
  expect_same_reports(ScanOptions{100000000, 2});
  // The size tree too, measures answering in any order.
  expect_same_reports(ScanOptions{100000000, 64, true});
  expect_same_reports(ScanOptions{150, 64, true});
}

// A generated tree of some tens of thousands of entries.
TEST_F(ScanConcurrency, SameReportAsOneThreadOnALargeGeneratedTree) {
  std::uint64_t state = 1;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  const char* kMeasured[] = {"node_modules", ".git", "build", "dist", "target", "venv"};
  for (int top = 0; top < 6; ++top) {
    const std::string base = "top-" + std::to_string(top);
    for (int d = 0; d < 350; ++d) {
      std::string dir = base;
      const auto depth = 1 + next() % 5;
      for (std::uint64_t level = 0; level < depth; ++level) dir += "/d" + std::to_string(next() % 4);
      if (next() % 40 == 0) dir += std::string("/") + kMeasured[next() % 6];
      for (int f = 0; f < 10; ++f) home_.file(dir + "/f" + std::to_string(next() % 30), (next() % 8) * 512);
    }
  }
  expect_same_reports();
  expect_same_reports(ScanOptions{100000000, 64, true});
}

// Slow measures met before many thousands of entries: the size tree holds
// what comes after them until their sizes come, whatever order they come
// in.  Same tree as the one-thread scan.
TEST_F(ScanConcurrency, SizeTreeWaitsForSlowMeasuresTheSameWay) {
  stubs_.stub("du", stand_in_du("case $PWD in */slow*) sleep 0.3;; esac\n"));
  for (int s = 0; s < 8; ++s) home_.file("Documents/slow" + std::to_string(s) + "/node_modules/x", 1);
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 2200; ++f) {
      home_.file("Documents/big" + std::to_string(b) + "/f" + std::to_string(f),
                 static_cast<std::uint64_t>(f % 17));
    }
  }
  expect_same_reports(ScanOptions{100000000, 64, true});
}

// The names of a folder in the order the file system lists them, which is
// the walk's order.
std::vector<std::string> listing_order(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Past the size tree's backlog bound the walk waits for the one measure the
// tree holds everything behind, not for every tool then running.  Folders
// measured whole, in walk order: the first (held) answers once the second
// has started; the second answers only once a folder the walk reaches after
// the bound has started its tool (or gives up); the rest answer at once.
// Waiting for every tool at the bound would leave the second waiting for a
// folder the walk never reaches until it gives up.
TEST_F(ScanConcurrency, SizeTreeBacklogWaitsOnlyForTheMeasureItHolds) {
  constexpr std::size_t kBound = 8;
  for (int i = 0; i < 12; ++i) home_.dir("Library/Caches/com.example.c" + std::to_string(i));
  const auto order = listing_order(home_.path("Library/Caches"));
  ASSERT_EQ(order.size(), 12u);
  TempTree marks;
  const std::string m = marks.root();
  // Polls for a mark for at most ten seconds.
  const auto wait_for = [](const std::string& mark) {
    return "i=0; while [ ! -e '" + mark + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
  };
  stubs_.stub("du",
              "case \"$(pwd -P)\" in\n"
              "  */" +
                  order[0] + ") " + wait_for(m + "/second-started") +
                  " ;;\n"
                  "  */" +
                  order[1] + ") : > '" + m + "/second-started'\n    " + wait_for(m + "/released") +
                  "    if [ -e '" + m + "/released' ]; then echo 'second answered' >> '" + m +
                  "/log'; else echo 'second gave up' >> '" + m +
                  "/log'; fi ;;\n"
                  "  */" +
                  order[kBound + 1] + ") echo 'past the bound started' >> '" + m + "/log'; : > '" + m +
                  "/released' ;;\n"
                  "esac\n"
                  "printf '1\\t.\\n'");
  const auto report =
      build_scan_report(ScanOptions{100000000, 64, true}, std::make_shared<std::atomic<bool>>(false), nullptr,
                        2, ScanTuning{.size_tree_backlog = kBound});
  ASSERT_TRUE(report.has_value());
  ASSERT_TRUE(report->size_tree.has_value());
  std::ifstream log(m + "/log");
  std::stringstream answers;
  answers << log.rdbuf();
  EXPECT_EQ(answers.str(), "past the bound started\nsecond answered\n");
}

// A cancel while `du` children hang: the scan returns promptly, cancelled,
// with every child reaped and no descriptor left open.
TEST_F(ScanConcurrency, CancelEndsHangingMeasuresPromptly) {
  const struct {
    const char* name;
    const char* script;
  } tools[] = {
      {"sleeps", "sleep 30"},
      {"ignores SIGTERM", "trap '' TERM; while :; do sleep 1; done"},
  };
  for (int i = 0; i < 6; ++i) home_.dir("p" + std::to_string(i) + "/node_modules");
  for (const auto& tool : tools) {
    stubs_.stub("du", tool.script);
    for (const unsigned threads : {1u, 2u}) {
      const std::size_t descriptors = open_descriptors();
      auto cancel = std::make_shared<std::atomic<bool>>(false);
      std::thread canceller([cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel->store(true);
      });
      const auto started = std::chrono::steady_clock::now();
      const auto report = build_scan_report(ScanOptions{}, cancel, nullptr, threads);
      const auto took = std::chrono::steady_clock::now() - started;
      canceller.join();
      ASSERT_TRUE(report.has_value());
      EXPECT_TRUE(report->cancelled) << tool.name << ", " << threads << " threads";
      EXPECT_TRUE(report->roots.empty()) << tool.name;
      EXPECT_EQ(report->skipped.back().reason, "scan cancelled by user") << tool.name;
      EXPECT_LT(took, std::chrono::seconds(5)) << tool.name << ", " << threads << " threads";
      EXPECT_TRUE(no_children_left()) << tool.name;
      EXPECT_EQ(open_descriptors(), descriptors) << tool.name;
    }
  }
}

}  // namespace
}  // namespace vardlune_lite
