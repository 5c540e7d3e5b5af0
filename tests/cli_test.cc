// The command-line tool as a user runs it: the built `vardlune` as a child
// process, HOME on a temp folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::CliRun;
using testing::run_cli;
using testing::ScopedEnv;
using testing::Stdout;
using testing::TempTree;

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
  for (std::size_t at = run.out.find("\nTotal: "); at != std::string::npos;
       at = run.out.find("\nTotal: ", at + 1)) {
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
  EXPECT_NE(run.out.find("approved  " + home_.path("Downloads/\\e]0;owned\\x07.bin")), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("moved     " + home_.path("Downloads/\\e]0;owned\\x07.bin")), std::string::npos)
      << run.out;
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
  const CliRun largest =
      run_cli({"scan", "--json", "--max-entries", "18446744073709551615", "--max-depth", "0"});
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
  EXPECT_EQ(
      bad.out,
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
      const CliRun run = run_cli(args, {.stdout_mode = output.mode});
      EXPECT_NE(run.exit_code, 0) << args.back() << " " << output.want_in_err;
      EXPECT_NE(run.exit_code, -1) << args.back() << " " << output.want_in_err;
      EXPECT_NE(run.err.find(output.want_in_err), std::string::npos) << args.back() << ": " << run.err;
    }
  }
  const CliRun fine = run_cli({"call", "cancel_scan"});
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
  EXPECT_EQ(fine.out, "null\n");
}

// A report far larger than the C library's buffer: the failing write is
// made at once, and its cause must still be named at the end.
TEST_F(CliTest, LargeOutputThatCannotBeWrittenNamesTheCause) {
  testing::StubPath stubs;
  stubs.isolate();  // no `du`: every measured folder is a record of its own, at once
  for (int p = 0; p < 300; ++p)
    home_.dir("code/project-with-a-long-name-" + std::to_string(p) + "/node_modules");
  const CliRun run = run_cli({"scan", "--json"}, {.stdout_mode = Stdout::DevFull});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("vardlune: could not write standard output: No space left on device (os error 28)"),
            std::string::npos)
      << run.err;
}

TEST_F(CliTest, CountsOutOfRangeAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* want_in_err;
  } rows[] = {
      {{"scan", "--top", "-5"}, "invalid value: integer `-5`, expected u64"},
      {{"scan", "--top", "1.5"}, "invalid type: floating point `1.5`, expected u64"},
      {{"scan", "--threads", "99999"}, "invalid value: integer `99999`, expected at most 64"},
      {{"scan", "--threads", "65"}, "invalid value: integer `65`, expected at most 64"},
      {{"scan", "--threads", "-1"}, "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& row : rows) {
    const CliRun run = run_cli(row.args);
    EXPECT_EQ(run.exit_code, 2) << row.args[1] << " " << row.args[2] << ": " << run.err;
    EXPECT_NE(run.err.find(row.want_in_err), std::string::npos) << row.args[2] << ": " << run.err;
    EXPECT_EQ(run.out, "") << row.args[2];
  }
  for (const char* threads : {"64", "0"}) {
    const CliRun run = run_cli({"scan", "--json", "--top", "0", "--threads", threads});
    EXPECT_EQ(run.exit_code, 0) << threads << ": " << run.err;
  }
}

// Both forms of the answer end with the same status: 0 only when every item
// was moved.
TEST_F(CliTest, TrashExitsOneUnlessEveryItemMovedInBothForms) {
  const ScopedEnv trash_home{"XDG_DATA_HOME", home_.path(".local/share")};
  for (const bool json : {true, false}) {
    const std::string form = json ? "--json" : "readable";
    home_.file("Documents/kept.txt", 10);
    home_.file("Downloads/moved.bin", 10);
    std::vector<std::string> refused = {"trash", "--yes", home_.path("Documents/kept.txt")};
    std::vector<std::string> moved = {"trash", "--yes", home_.path("Downloads/moved.bin")};
    if (json) {
      refused.push_back("--json");
      moved.push_back("--json");
    }
    const CliRun none = run_cli(refused);
    EXPECT_EQ(none.exit_code, 1) << form << ": " << none.out << none.err;
    if (json) {
      const auto results = nlohmann::json::parse(none.out, nullptr, false);
      ASSERT_TRUE(results.is_array()) << none.out;
      EXPECT_EQ(results.at(0).at("ok"), false) << none.out;
    }
    const CliRun all = run_cli(moved);
    EXPECT_EQ(all.exit_code, 0) << form << ": " << all.out << all.err;
  }
}

}  // namespace
}  // namespace vardlune_lite
