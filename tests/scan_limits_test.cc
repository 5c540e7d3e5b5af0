// The scan under the limits a machine under pressure sets, as the tool runs:
// few processes, little address space, few descriptors.  The tool never
// aborts, and wherever the scan on one thread completes, the threaded scan
// gives the same report, byte for byte but for its timings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::CliLimit;
using testing::CliOptions;
using testing::CliRun;
using testing::run_cli;
using testing::ScopedEnv;
using testing::StubPath;
using testing::TempTree;

// The report with its two timings blanked.
std::string without_timings(std::string json_text) {
  for (const std::string_view key : {"\"scannedAtEpochMs\":", "\"durationMs\":"}) {
    const std::size_t at = json_text.find(key);
    if (at == std::string::npos) continue;
    const std::size_t digits = at + key.size();
    const std::size_t end = json_text.find_first_not_of("0123456789", digits);
    json_text.replace(digits, end - digits, "0");
  }
  return json_text;
}

std::string describe(const CliRun& run) {
  return "exit " + std::to_string(run.exit_code) + ", signal " + std::to_string(run.signal) +
         ", stderr: " + run.err;
}

// Empty when the two reports are the same but for their timings, else where
// they part.
std::string difference(const std::string& got, const std::string& want) {
  const std::string a = without_timings(got);
  const std::string b = without_timings(want);
  if (a == b) return {};
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "differs at byte " + std::to_string(at) + ":\n  got  ..." + a.substr(from, 200) + "\n  want ..." +
         b.substr(from, 200);
}

class ScanLimits : public ::testing::Test {
 protected:
  // Projects with folders measured whole, folders walked, and loose files.
  void fill_projects(int count) const {
    for (int p = 0; p < count; ++p) {
      const std::string project = "code/project-" + std::to_string(p) + "/";
      home_.file(project + "main.c", 100 + static_cast<std::uint64_t>(p));
      home_.file(project + "node_modules/pkg/index.js", 10);
      home_.file(project + "src/lib.c", 200);
    }
  }

  // Runs `args` and `scan --json --threads 1` (with `--size-tree` when
  // `size_tree`) under each limit in turn (the latter with `alone_fewer`
  // less of the limit).  Neither may be ended by a signal; where the
  // one-thread scan completes, `args` must give its report.
  void expect_same_as_one_thread(const std::vector<std::string>& args, int resource,
                                 const std::vector<rlim_t>& values, bool as_nobody, rlim_t alone_fewer = 0,
                                 bool size_tree = false) const {
    std::vector<std::string> alone_args{"scan", "--json", "--threads", "1"};
    if (size_tree) alone_args.emplace_back("--size-tree");
    for (const rlim_t value : values) {
      const CliOptions options{.limits = {CliLimit{resource, value}}, .as_nobody = as_nobody};
      const CliOptions alone_options{.limits = {CliLimit{resource, value - alone_fewer}},
                                     .as_nobody = as_nobody};
      const std::string row = "limit " + std::to_string(value) + ", " + args[0] + " " + args.back();
      const CliRun alone = run_cli(alone_args, alone_options);
      const CliRun run = run_cli(args, options);
      EXPECT_EQ(alone.signal, 0) << row << ": " << describe(alone);
      EXPECT_EQ(run.signal, 0) << row << ": " << describe(run);
      if (alone.exit_code != 0) continue;
      EXPECT_EQ(run.exit_code, 0) << row << ": " << describe(run);
      EXPECT_EQ(difference(run.out, alone.out), "") << row << ": " << run.err;
    }
  }

  TempTree home_;
  ScopedEnv home_env_{"HOME", home_.root()};
};

// As an unprivileged user whose process limit leaves room for few threads
// (or for none besides the tool's own), on both routes.
TEST_F(ScanLimits, ProcessLimitsLeaveTheScanWithTheThreadsItGets) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime starts threads of its own, which the limits tried leave no room for";
#endif
  if (!testing::can_become_nobody()) GTEST_SKIP() << "needs root and the account nobody";
  fill_projects(30);
  testing::give_to_nobody(home_.root());
  expect_same_as_one_thread({"scan", "--json"}, RLIMIT_NPROC, {1, 2, 3, 4, 5, 6}, true);
  expect_same_as_one_thread({"scan", "--json", "--threads", "8"}, RLIMIT_NPROC, {4, 8}, true);
  // The page's route runs the scan on a job thread of its own: the same as
  // the tool's one thread with one process less to spare.
  expect_same_as_one_thread({"call", "scan_default_locations"}, RLIMIT_NPROC, {2, 3, 4, 5}, true, 1);
  // No room even for the job's thread: a clear failure, no abort.
  const CliRun none =
      run_cli({"call", "scan_default_locations"}, {.limits = {{RLIMIT_NPROC, 1}}, .as_nobody = true});
  EXPECT_EQ(none.exit_code, 1) << describe(none);
  EXPECT_EQ(none.out, "\"scan task failed: task 1 was cancelled\"\n");
}

// Little address space: threads may not get their stacks, workers may run
// out of memory; the scan does with less.
TEST_F(ScanLimits, AddressSpaceLimitsNeverAbortTheScan) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limits tried";
#endif
  fill_projects(30);
  std::vector<rlim_t> limits;
  for (const rlim_t kib : {30'000, 50'000, 80'000}) limits.push_back(kib * 1024);
  expect_same_as_one_thread({"scan", "--json"}, RLIMIT_AS, limits, false);
  expect_same_as_one_thread({"scan", "--json", "--threads", "16"}, RLIMIT_AS, limits, false);
  // With the size tree, down to where the one-thread scan just starts, on
  // both routes: the workers' stacks take little, and a report whose text
  // cannot be made is a failure, not an abort.
  limits.clear();
  for (const rlim_t mib : {8, 12, 24, 48}) limits.push_back(mib << 20);
  for (const char* threads : {"2", "8"}) {
    expect_same_as_one_thread({"scan", "--json", "--size-tree", "--threads", threads}, RLIMIT_AS, limits,
                              false, 0, true);
  }
  // The page's route runs the scan on a job thread whose stack is the
  // system's default size, which the smallest limits leave no room for.
  limits.erase(limits.begin(), limits.begin() + 2);
  expect_same_as_one_thread({"call", "scan_default_locations", R"({"options":{"sizeTree":true}})"}, RLIMIT_AS,
                            limits, false, 0, true);
}

// Descriptors for fewer workers than asked for: the threaded scan measures
// every folder the one-thread scan measures, and loses nothing of the walk.
TEST_F(ScanLimits, DescriptorLimitsLoseNothingOfTheReport) {
  for (int p = 0; p < 400; ++p) {
    const std::string project = "code/p" + std::to_string(p) + "/";
    home_.file(project + "node_modules/x" + std::to_string(p % 7), 1);
    home_.file(project + "main.c", static_cast<std::uint64_t>(p));
  }
  expect_same_as_one_thread({"scan", "--json", "--threads", "32"}, RLIMIT_NOFILE, {256, 64, 32}, false);
}

// The process ids the stand-in `du` wrote, one a line.
std::vector<pid_t> recorded_pids(const std::string& path) {
  std::vector<pid_t> pids;
  std::ifstream in(path);
  for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// Still running the stand-in's last command, "sleep 4.321": by its command
// line, so that a number reused by another process is never taken for it.
bool is_escaped_stand_in(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  return text == std::string(
                     "sleep\0"
                     "4.321\0",
                     12);
}

// The stand-in `du` for the tests below: it writes its process id to
// `pid_file` and, `pause` seconds later, finishes if the tool is still there;
// one that finds the tool gone stays on, so an escaped one is still there to
// be seen.
void stub_lingering_du(const StubPath& stubs, const std::string& pid_file, const std::string& pause) {
  stubs.stub("du", "echo $$ >> '" + pid_file + "'\nsleep " + pause +
                       "\n"
                       "kill -0 $PPID 2>/dev/null && { printf '4\\t.\\n'; exit 0; }\n"
                       "exec sleep 4.321");
}

// Runs the tool with `args`, sends it `signal` after `delay` (none: once the
// first `du` has started), and returns the stand-ins that outlived it, looked
// for `linger` later.  Ended by the signal, the tool exits 128 + signal (or
// dies of it, when the signal came before the tool was ready).
std::vector<pid_t> escaped_after(const std::vector<std::string>& args, int signal,
                                 std::optional<std::chrono::microseconds> delay, const std::string& pid_file,
                                 std::chrono::milliseconds linger) {
  std::ofstream(pid_file, std::ios::trunc).close();
  const auto started = testing::start_cli(args, CliOptions{.stdout_mode = testing::Stdout::DevNull});
  EXPECT_GT(started.pid, 0);
  if (started.pid <= 0) return {};
  if (delay) {
    std::this_thread::sleep_for(*delay);
  } else {
    for (int i = 0; i < 5000 && recorded_pids(pid_file).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ::kill(started.pid, signal);
  const CliRun run = testing::finish_cli(started);
  EXPECT_TRUE(run.exit_code == 128 + signal || run.exit_code == 0 || run.signal == signal) << describe(run);
  // Long enough for an escaped `du` to have found the tool gone.
  std::this_thread::sleep_for(linger);
  std::vector<pid_t> escaped;
  for (const pid_t pid : recorded_pids(pid_file)) {
    if (is_escaped_stand_in(pid)) escaped.push_back(pid);
  }
  return escaped;
}

// SIGTERM at any moment, also while a `du` is being started: no child
// outlives the tool.
TEST_F(ScanLimits, NoChildOutlivesASigterm) {
  if (!std::ifstream("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  TempTree scratch;
  const std::string pid_file = scratch.path("pids");
  StubPath stubs;
  stub_lingering_du(stubs, pid_file, "0.01");
  for (int p = 0; p < 300; ++p) home_.dir("p" + std::to_string(p) + "/node_modules");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(2'000, 120'000);
  std::vector<pid_t> escaped;
  for (int round = 0; round < 20 && escaped.empty(); ++round) {
    escaped = escaped_after({"scan", "--json"}, SIGTERM, std::chrono::microseconds(delay_us(random)),
                            pid_file, std::chrono::milliseconds(150));
    EXPECT_EQ(escaped.size(), 0u) << "round " << round;
  }
  for (const pid_t pid : escaped) ::kill(pid, SIGKILL);
}

// Every signal that ends the tool ends its children too, also when the
// scan runs through the page's command: sent while a `du` runs, which on
// its own would outlive the tool.
TEST_F(ScanLimits, NoChildOutlivesACallOrScanEndedBySignal) {
  if (!std::ifstream("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  TempTree scratch;
  const std::string pid_file = scratch.path("pids");
  StubPath stubs;
  stub_lingering_du(stubs, pid_file, "0.3");
  for (int p = 0; p < 30; ++p) home_.dir("p" + std::to_string(p) + "/node_modules");
  const std::vector<std::string> call = {"call", "scan_default_locations"};
  const struct {
    std::vector<std::string> args;
    int signal;
  } cases[] = {{call, SIGTERM}, {call, SIGINT}, {call, SIGHUP}, {{"scan", "--json"}, SIGHUP}};
  for (const auto& c : cases) {
    const auto escaped =
        escaped_after(c.args, c.signal, std::nullopt, pid_file, std::chrono::milliseconds(500));
    EXPECT_EQ(escaped.size(), 0u) << c.args[0] << " signal " << c.signal;
    for (const pid_t pid : escaped) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace vardlune_lite
