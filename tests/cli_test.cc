// The command-line tool as a user runs it: the built `vardlune` as a child
// process, HOME on a temp folder.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_tree.h"

extern char** environ;

namespace vardlune_lite {
namespace {

using testing::ScopedEnv;
using testing::TempTree;

enum class Stdout { Pipe, DevFull, Closed };

struct CliRun {
  int exit_code = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

// Runs the tool with exact arguments, no shell; waits for it.
CliRun run_cli(const std::vector<std::string>& args, Stdout stdout_mode = Stdout::Pipe) {
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  switch (stdout_mode) {
    case Stdout::Pipe: posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1); break;
    case Stdout::DevFull: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
    case Stdout::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> argv_text{VARDLUNE_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VARDLUNE_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  CliRun run;
  if (spawned == 0) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0 && ::poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  EXPECT_EQ(spawned, 0) << "could not start " << VARDLUNE_CLI_PATH;
  return run;
}

class CliTest : public ::testing::Test {
 protected:
  TempTree home_;
  ScopedEnv home_env_{"HOME", home_.root()};
};

TEST_F(CliTest, FailureTextsThatAreNotUtf8AreAnsweredNotAborted) {
  const struct {
    std::string name;
    std::string want;
  } rows[] = {
      {"x\xff", "\"Command x\xEF\xBF\xBD not found\"\n"},
      {"cancel_scan\xc3", "\"Command cancel_scan\xEF\xBF\xBD not found\"\n"},
  };
  for (const auto& row : rows) {
    const CliRun run = run_cli({"call", row.name});
    EXPECT_EQ(run.exit_code, 1) << row.name << run.err;
    EXPECT_EQ(run.out, row.want) << row.name;
  }
}

TEST_F(CliTest, SummaryShowsControlCharactersInNamesEscaped) {
  // A title-setting escape in a folder name and a newline that would
  // forge a row of the summary.
  home_.file("Downloads/\x1b]0;owned\x07/big.bin", 5'000'000);
  home_.file("Downloads/x\nTotal: 0 B in 0 files", 4'000'000);
  const CliRun run = run_cli({"scan"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/Downloads/\\e]0;owned\\x07/big.bin"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/Downloads/x\\nTotal: 0 B in 0 files"), std::string::npos) << run.out;
  std::size_t totals = 0;
  for (std::size_t at = run.out.find("\nTotal: "); at != std::string::npos; at = run.out.find("\nTotal: ", at + 1)) {
    ++totals;
  }
  EXPECT_EQ(totals, 1u) << run.out;
}

TEST_F(CliTest, TrashShowsControlCharactersInNamesEscaped) {
  const ScopedEnv trash_home{"XDG_DATA_HOME", home_.path(".local/share")};
  home_.file("Downloads/\x1b]0;owned\x07.bin", 10);
  const CliRun run = run_cli({"trash", "--yes", home_.path("Downloads/\x1b]0;owned\x07.bin")});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("approved  " + home_.path("Downloads/\\e]0;owned\\x07.bin")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("moved     " + home_.path("Downloads/\\e]0;owned\\x07.bin")), std::string::npos) << run.out;
}

TEST_F(CliTest, NegativeLimitsAreRefusedAsTheJsonRouteRefusesThem) {
  const struct {
    std::vector<std::string> args;
    const char* want_in_err;
  } rows[] = {
      {{"scan", "--max-entries", "-1"}, "invalid value: integer `-1`, expected u64"},
      {{"scan", "--max-depth", "-1"}, "invalid value: integer `-1`, expected u64"},
      {{"scan", "--max-entries", "1.5"}, "invalid type: floating point `1.5`, expected u64"},
      {{"scan", "--max-depth", "ten"}, "invalid type: string \"ten\", expected u64"},
      {{"scan", "--max-entries", "18446744073709551616"}, "expected u64"},
  };
  for (const auto& row : rows) {
    const CliRun run = run_cli(row.args);
    EXPECT_EQ(run.exit_code, 2) << row.args[2] << run.err;
    EXPECT_NE(run.err.find(row.want_in_err), std::string::npos) << row.args[2] << ": " << run.err;
    EXPECT_EQ(run.out, "") << row.args[2];
  }
  const CliRun largest = run_cli({"scan", "--json", "--max-entries", "18446744073709551615", "--max-depth", "0"});
  EXPECT_EQ(largest.exit_code, 0) << largest.err;
}

// The size tree comes only when asked for, by the flag or by the option
// through the page's own command; then as the report's last key.
TEST_F(CliTest, SizeTreeOnlyWhenAsked) {
  home_.file("Documents/deep/er/report.pdf", 70'000);
  const struct {
    std::vector<std::string> args;
    bool tree;
  } rows[] = {
      {{"scan", "--json"}, false},
      {{"scan", "--json", "--size-tree"}, true},
      {{"scan", "--json", "--size-tree", "--threads", "1"}, true},
      {{"call", "scan_default_locations", R"({"options":{"sizeTree":true}})"}, true},
      {{"call", "scan_default_locations", R"({"options":{"sizeTree":false}})"}, false},
      {{"call", "scan_default_locations", R"({"options":[5000,10]})"}, false},
  };
  for (const auto& row : rows) {
    const CliRun run = run_cli(row.args);
    ASSERT_EQ(run.exit_code, 0) << row.args.back() << run.err;
    const auto report = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(report.contains("sizeTree"), row.tree) << row.args.back();
    if (!row.tree) continue;
    EXPECT_EQ(report.back(), report["sizeTree"]) << row.args.back();
    const auto& deep = report["sizeTree"]["children"][0]["children"][0]["children"][0]["children"][0];
    EXPECT_EQ(deep["path"], home_.path("Documents/deep/er/report.pdf")) << row.args.back();
    EXPECT_EQ(deep["kind"], "file");
  }
  const CliRun bad = run_cli({"call", "scan_default_locations", R"({"options":{"sizeTree":"yes"}})"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out,
            "\"invalid args `options` for command `scan_default_locations`: invalid type: string \\\"yes\\\", "
            "expected a boolean\"\n");
  const CliRun summary = run_cli({"scan", "--size-tree"});
  ASSERT_EQ(summary.exit_code, 0) << summary.err;
  EXPECT_NE(summary.out.find("Where the space is"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("  Documents/\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("    deep/\n"), std::string::npos) << summary.out;
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError) {
  const std::vector<std::string> commands[] = {
      {"scan"}, {"scan", "--json"}, {"call", "cancel_scan"}, {"env"}, {"env", "--json"}};
  const struct {
    Stdout mode;
    const char* want_in_err;
  } outputs[] = {
      {Stdout::DevFull, "vardlune: could not write standard output: No space left on device (os error 28)"},
      {Stdout::Closed, "vardlune: could not write standard output: Bad file descriptor (os error 9)"},
  };
  for (const auto& args : commands) {
    for (const auto& output : outputs) {
      const CliRun run = run_cli(args, output.mode);
      EXPECT_NE(run.exit_code, 0) << args.back() << " " << output.want_in_err;
      EXPECT_NE(run.exit_code, -1) << args.back() << " " << output.want_in_err;
      EXPECT_NE(run.err.find(output.want_in_err), std::string::npos) << args.back() << ": " << run.err;
    }
  }
  const CliRun fine = run_cli({"call", "cancel_scan"});
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
  EXPECT_EQ(fine.out, "null\n");
}

}  // namespace
}  // namespace vardlune_lite
