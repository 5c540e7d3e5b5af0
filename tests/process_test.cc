#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/file_facts.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::read_file;
using testing::StubPath;
using testing::TempTree;

TEST(Process, DescribesWaitStatus) {
  const struct {
    WaitStatus status;
    std::string text;
  } cases[] = {
      {{.exited = true, .exit_code = 1}, "exit status: 1"},
      {{.exited = true, .exit_code = 0}, "exit status: 0"},
      {{.signal = SIGKILL}, "signal: 9 (SIGKILL)"},
      {{.signal = SIGSEGV, .core_dumped = true}, "signal: 11 (SIGSEGV) (core dumped)"},
      {{.signal = 200}, "signal: 200"},
      {{.signal = 200, .core_dumped = true}, "signal: 200 (core dumped)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_wait_status(c.status), c.text) << c.text;
}

TEST(Process, PassesArgumentsExactlyWithoutShell) {
  StubPath stubs;
  TempTree tree;
  const std::string record = tree.path("args");
  stubs.stub("show-args", "printf '%s\\0' \"$@\" > '" + record + "'");
  const std::vector<std::string> args = {"two words", "", "line\nbreak", "*", "$HOME", "'\"`;|&", "-x"};

  const auto run = run_captured("show-args", args);

  ASSERT_TRUE(run.has_value()) << run.error().text();
  EXPECT_TRUE(run->status.success()) << describe_wait_status(run->status);
  std::string expected;
  for (const auto& arg : args) expected += arg + '\0';
  EXPECT_EQ(read_file(record), expected);
}

TEST(Process, CapturesBothStreamsAndExitCode) {
  StubPath stubs;
  stubs.stub("talk", "printf out; printf err >&2; exit 3");

  const auto run = run_captured("talk", {});

  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_TRUE(run->status.exited);
  EXPECT_EQ(run->status.exit_code, 3);
  EXPECT_FALSE(run->status.success());
}

// A reader that finishes one stream before the other deadlocks on one of
// these two orders once the pipe buffer fills.
TEST(Process, DrainsLargeOutputOnBothStreams) {
  constexpr std::size_t kMiB = 1024 * 1024;
  StubPath stubs;
  const std::string out = "head -c 1048576 /dev/zero | tr '\\0' o";
  const std::string err = "head -c 1048576 /dev/zero | tr '\\0' e >&2";
  stubs.stub("out-first", out + "\n" + err);
  stubs.stub("err-first", err + "\n" + out);

  for (const char* name : {"out-first", "err-first"}) {
    const auto run = run_captured(name, {});
    ASSERT_TRUE(run.has_value()) << name;
    EXPECT_TRUE(run->status.success()) << name;
    EXPECT_EQ(run->out, std::string(kMiB, 'o')) << name;
    EXPECT_EQ(run->err, std::string(kMiB, 'e')) << name;
  }
}

TEST(Process, ReportsTerminatingSignal) {
  StubPath stubs;
  stubs.stub("die", "printf partial; kill -9 $$");
  stubs.stub("die-quietly", "kill -9 $$");

  const auto captured = run_captured("die", {});
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(captured->out, "partial");
  EXPECT_FALSE(captured->status.exited);
  EXPECT_EQ(captured->status.signal, SIGKILL);
  EXPECT_EQ(describe_wait_status(captured->status), "signal: 9 (SIGKILL)");

  const auto inherited = run_inherited("die-quietly", {});
  ASSERT_TRUE(inherited.has_value());
  EXPECT_EQ(describe_wait_status(*inherited), "signal: 9 (SIGKILL)");
}

// An opener that hands the user's browser to a background process and exits
// leaves that browser running, writing where it likes; a tool of ours leaves
// nothing behind in its group.
TEST(Process, WhatTheUsersProgramStartedOutlivesItAndOursDoesNot) {
  TempTree dir;
  StubPath stubs;
  // The "browser" writes once it is on its own, then waits to be looked at.
  stubs.stub("opener",
             "(sleep 0.3; echo late; echo late >&2; exec sleep 30) & echo $! > \"$1\"; echo started");
  for (const bool users : {true, false}) {
    const std::string pid_file = dir.path(users ? "users.pid" : "ours.pid");
    const auto ran = run_captured("opener", {pid_file}, CaptureOptions{.users_program = users});
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->out, users ? "" : "started\n");
    const pid_t browser = std::stoi(read_file(pid_file));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Zombie or gone both mean it died: only a live process may be in state S.
    const std::string state = read_file("/proc/" + std::to_string(browser) + "/stat");
    const bool alive = !state.empty() && state.find(") Z") == std::string::npos;
    EXPECT_EQ(alive, users) << (users ? "the user's browser was ended with its opener"
                                      : "our tool left a process");
    ::kill(browser, SIGKILL);
  }
}

// A GUI runtime commonly ignores SIGPIPE and worker threads often block
// signals; neither may carry over into the tools we start.
TEST(Process, ChildStartsWithDefaultSignalHandling) {
  StubPath stubs;
  stubs.stub("self-pipe", "kill -PIPE $$; exit 0");
  stubs.stub("self-term", "kill -TERM $$; exit 0");

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_pipe {};
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigset_t old_mask;
  ::pthread_sigmask(SIG_BLOCK, &term, &old_mask);

  const auto piped = run_captured("self-pipe", {});
  const auto termed = run_captured("self-term", {});

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_TRUE(piped.has_value() && termed.has_value());
  EXPECT_EQ(describe_wait_status(piped->status), "signal: 13 (SIGPIPE)");
  EXPECT_EQ(describe_wait_status(termed->status), "signal: 15 (SIGTERM)");
}

TEST(Process, LaunchFailuresCarryTheOsError) {
  StubPath stubs;
  stubs.isolate();
  TempTree marker_dir;
  const std::string marker = marker_dir.path("ran");
  stubs.stub("not-executable", "touch '" + marker + "'");
  ::chmod((stubs.dir() + "/not-executable").c_str(), 0644);
  stubs.stub("touch-marker", "/usr/bin/touch '" + marker + "'");

  const struct {
    std::string program;
    std::vector<std::string> args;
    int error_number;
  } cases[] = {
      {"no-such-program", {}, ENOENT},
      {"not-executable", {}, EACCES},
      {"touch-marker", {std::string("a\0b", 3)}, EINVAL},  // would be cut short at the NUL
  };
  for (const auto& c : cases) {
    const auto captured = run_captured(c.program, c.args);
    ASSERT_FALSE(captured.has_value()) << c.program;
    EXPECT_EQ(captured.error().error_number, c.error_number) << c.program;
    const auto inherited = run_inherited(c.program, c.args);
    ASSERT_FALSE(inherited.has_value()) << c.program;
    EXPECT_EQ(inherited.error().error_number, c.error_number) << c.program;
  }
  EXPECT_EQ(LaunchError{ENOENT}.text(), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, ChildReadsNothingFromOurStandardInput) {
  StubPath stubs;
  stubs.stub("echo-input", "cat");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "secret", 6), 6);
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);

  const auto run = run_captured("echo-input", {});

  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->out, "");
}

// Descriptors this process would hand to any child it starts.
std::set<int> inheritable_fds() {
  std::set<int> out;
  for (int fd = 0; fd < 1024; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) out.insert(fd);
  }
  return out;
}

// The fds a child sees beyond ours, less the one `ls` opens to list them.
std::size_t extra_fds_in_child(const std::set<int>& ours) {
  const auto run = run_captured("ls", {"/proc/self/fd"});
  if (!run || !run->status.success()) return 1000;
  std::istringstream names(run->out);
  std::size_t extra = 0;
  for (int fd = 0; names >> fd;) extra += ours.count(fd) == 0 ? 1 : 0;
  return extra > 0 ? extra - 1 : 0;
}

TEST(ProcessConcurrency, PipesNeverLeakIntoOtherChildren) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  const std::set<int> ours = inheritable_fds();
  EXPECT_EQ(extra_fds_in_child(ours), 0u);

  // Another thread keeps a captured child (and so its pipes) alive while
  // this one starts children.
  StubPath stubs;
  stubs.stub("linger", "sleep 0.05");
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop.load()) (void)run_captured("linger", {});
  });
  for (int i = 0; i < 40; ++i) EXPECT_EQ(extra_fds_in_child(ours), 0u) << "round " << i;
  stop.store(true);
  other.join();
}

}  // namespace
}  // namespace vardlune_lite
