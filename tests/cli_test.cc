// The command-line tool as a user runs it: the built `vardlune` as a child
// process, HOME on a temp folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::run_cli;
using testing::ScopedEnv;
using testing::Stdout;
using testing::StubPath;
using testing::TempTree;

// Members are built in order, so home_ must stay above home_env_, whose initializer reads its
// path. Destruction runs the other way: the variable's scope ends before the folder goes. Each
// test gets a fresh home.
class CliTest : public ::testing::Test {
 protected:
  TempTree home_;
  ScopedEnv home_env_{"HOME", home_.root()};
};

// Command names are echoed inside a JSON string, which must be valid UTF-8. 0xFF is never legal
// there, and 0xC3 opens a two-byte sequence that the end of the name cuts short; each becomes one
// U+FFFD, the bytes EF BF BD, and the call still ends with status 1.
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
  // A one-character CSI (C1) and a right-to-left override, in a file's and
  // a folder's name: the list of files and the size tree show both.
  home_.file(
      "Downloads/csi\xc2\x9b"
      "2J.bin",
      3'000'000);
  // The literal is split because a hex escape swallows every hex digit after it: joined up, \xae
  // would take in the c of "cod".
  home_.file(
      "Downloads/evil\xe2\x80\xae"
      "cod/txt.exe",
      2'000'000);
  const CliRun run = run_cli({"scan", "--size-tree"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const std::string raw : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae"}) {
    EXPECT_EQ(run.out.find(raw), std::string::npos) << run.out;
  }
  EXPECT_NE(run.out.find("/Downloads/csi\\u009b2J.bin"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/Downloads/evil\\u202ecod/txt.exe"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("evil\\u202ecod/\n"), std::string::npos) << run.out;
  // The JSON is for programs, and carries the names as they are.
  const CliRun json = run_cli({"scan", "--json"});
  EXPECT_NE(json.out.find("evil\xe2\x80\xae"
                          "cod"),
            std::string::npos)
      << json.out;
  EXPECT_NE(run.out.find("/Downloads/\\e]0;owned\\x07/big.bin"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/Downloads/x\\nTotal: 0 B in 0 files"), std::string::npos) << run.out;
  // Only a row that starts a line counts, hence the leading newline in the search. The file named
  // "x\nTotal: ..." would bring the count to 2 if its newline came out raw.
  std::size_t totals = 0;
  for (std::size_t at = run.out.find("\nTotal: "); at != std::string::npos;
       at = run.out.find("\nTotal: ", at + 1)) {
    ++totals;
  }
  EXPECT_EQ(totals, 1u) << run.out;
}

TEST_F(CliTest, TrashShowsControlCharactersInNamesEscaped) {
  // Replaces any XDG_DATA_HOME inherited from the test's caller, so that the child's data folder
  // stays inside the temp home.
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

// The numbers a flag takes are said in words, whatever was typed instead.
TEST_F(CliTest, FlagNumbersOutOfRangeAreUsageErrorsThatSayWhatTheyTake) {
  // The upper end is 2^64 - 1. The table tries 18446744073709551616, one more, which must be
  // refused and not wrap round to 0; 0 itself is outside the range too.
  const std::string any = "a whole number from 1 to 18446744073709551615";
  const struct {
    std::vector<std::string> args;
    std::string want_in_err;
  } rows[] = {
      {{"scan", "--max-entries", "abc"}, "--max-entries expects " + any + ", not \"abc\""},
      {{"scan", "--max-entries", "-1"}, "--max-entries expects " + any},
      {{"scan", "--max-depth", "-1"}, "--max-depth expects " + any},
      {{"scan", "--max-entries", "1.5"}, "--max-entries expects " + any},
      {{"scan", "--max-depth", "ten"}, "--max-depth expects " + any},
      {{"scan", "--max-depth", "0"}, "--max-depth expects " + any},
      {{"scan", "--max-entries", ""}, "--max-entries expects " + any + ", not \"\""},
      {{"scan", "--max-entries", "18446744073709551616"}, "--max-entries expects " + any},
      {{"scan", "--top", "-5"}, "--top expects a whole number from 0 to 50"},
      {{"scan", "--top", "51"}, "--top expects a whole number from 0 to 50"},
      {{"scan", "--threads", "99999"}, "--threads expects a whole number from 0 to 64"},
      {{"scan", "--threads", "65"}, "--threads expects a whole number from 0 to 64"},
      {{"scan", "--threads", "-1"}, "--threads expects a whole number from 0 to 64"},
  };
  // Status 2 marks a usage error, apart from the 1 of a command that ran and failed. Standard
  // output stays empty, so a program reading it gets no half answer.
  for (const auto& row : rows) {
    const CliRun run = run_cli(row.args);
    EXPECT_EQ(run.exit_code, 2) << row.args[1] << " " << row.args[2] << ": " << run.err;
    EXPECT_NE(run.err.find(row.want_in_err), std::string::npos) << row.args[2] << ": " << run.err;
    EXPECT_EQ(run.out, "") << row.args[2];
  }
  // The ends of the ranges are accepted: the largest entry count and the smallest depth here, then
  // --top 0 with 64 and with 0 threads.
  const CliRun largest =
      run_cli({"scan", "--json", "--max-entries", "18446744073709551615", "--max-depth", "1"});
  EXPECT_EQ(largest.exit_code, 0) << largest.err;
  for (const char* threads : {"64", "0"}) {
    const CliRun run = run_cli({"scan", "--json", "--top", "0", "--threads", threads});
    EXPECT_EQ(run.exit_code, 0) << threads << ": " << run.err;
  }
}

// What a newcomer reads, one row per finding: each says only what is true,
// in the words (and the numbers) the page uses.
TEST_F(CliTest, ReadableOutputSaysTrueThingsInThePagesWords) {
  const ScopedEnv trash_home{"XDG_DATA_HOME", home_.path(".local/share")};
  home_.file("Screen Recording.mov", 3'000'000);                  // a bucket of its own
  home_.file("Library/Developer/Xcode/DerivedData/x/f", 40'000);  // measured whole
  home_.dir("Library/Mail");                                      // skipped by the rules
  home_.file("Documents/kept.txt", 10);
  // 1234 bytes show as 1.23 KB because a KB is 1000 bytes; the folder row and the approval row
  // both look for that text.
  home_.file("Downloads/a.bin", 1234);
  // The options as the page sends them. All three keys are known, so the row using them wants no
  // "warning" in either stream.
  const std::string scan_keys = R"({"options":{"maxEntries":5000,"maxDepth":3,"sizeTree":false}})";
  // The default values let a row stop after in_out. The two depth rows pin the advice at ten
  // levels past the limit in force: 10 leads to --max-depth 20, and 1 leads to --max-depth 11.
  const struct {
    const char* finding;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> in_out;
    std::vector<std::string> in_err = {};
    std::vector<std::string> nowhere = {};  // in neither stream
  } rows[] = {
      {"a folder measured whole",
       {"scan"},
       0,
       {"/Library/Developer/Xcode/DerivedData  (sized whole)\n"},
       {},
       {"(0 files)"}},
      {"a file among the folders",
       {"scan"},
       0,
       {"Largest folders, and files on their own:\n", "/Screen Recording.mov  (a file on its own)\n"}},
      {"the depth limit", {"scan"}, 0, {"Counted up to 10 folder levels deep", "--max-depth 20 goes deeper"}},
      {"the depth limit asked for",
       {"scan", "--max-depth", "1"},
       0,
       {"Counted up to 1 folder level deep", "--max-depth 11"}},
      {"sizes and plurals as on the page",
       {"scan"},
       0,
       {"  1.23 KB  " + home_.path("Downloads") + "  (1 file)\n",
        "Skipped: 1 path. Could not read: 0 paths."}},
      {"an unknown command",
       {"scann"},
       2,
       {},
       {"unknown command \"scann\"", "scan, call, trash, env or policy"}},
      {"the rules of the readable output in the help",
       {"--help"},
       0,
       {"(sized whole)", "thousands separators (\"66,226 files\")", "1 KB = 1000", "130"}},
      {"call names the commands",
       {"call", "--help"},
       0,
       {"cancel_scan", "scan_environment", "open_full_disk_access_settings", "scan_default_locations",
        "move_paths_to_trash"}},
      {"a key outside the options",
       {"call", "scan_default_locations", R"({"maxEntries":5})"},
       0,
       {"\"roots\""},
       {"warning: scan_default_locations does not read the key \"maxEntries\""}},
      {"an option the scan ignores",
       {"call", "scan_default_locations", R"({"options":{"maxEntriez":5}})"},
       0,
       {"\"roots\""},
       {"does not read the option \"maxEntriez\" in \"options\""}},
      {"the page's own keys",
       {"call", "scan_default_locations", scan_keys},
       0,
       {"\"roots\""},
       {},
       {"warning"}},
      {"env in words",
       {"env"},
       0,
       {"moves to the Trash only", "Full Disk Access:  given only by you"},
       {},
       {"current_user_home_auto_scan", "explicit_confirm_then_move_to_trash_only"}},
      {"env's wire values only in JSON",
       {"env", "--json"},
       0,
       {"\"current_user_home_auto_scan\"", "\"explicit_confirm_then_move_to_trash_only\""}},
      {"a refusal says what may be moved",
       {"trash", home_.path("Documents/kept.txt")},
       1,
       {"refused   " + home_.path("Documents/kept.txt"),
        "files at any depth below ~/Desktop, ~/Downloads or ~/Movies", "~/.npm",
        "Nothing to move: every path was refused."},
       {},
       {"--yes"}},
      {"an approved item shows its size",
       {"trash", home_.path("Downloads/a.bin")},
       2,
       {"approved  " + home_.path("Downloads/a.bin") + "  (1.23 KB)\n"},
       {"pass --yes"}},
  };
  // The rows share one home and run in order, so none may change it: of the two trash rows, one is
  // refused and the other lacks --yes.
  for (const auto& row : rows) {
    const CliRun run = run_cli(row.args);
    EXPECT_EQ(run.exit_code, row.exit_code) << row.finding << "\n" << run.out << run.err;
    for (const std::string& want : row.in_out) {
      EXPECT_NE(run.out.find(want), std::string::npos) << row.finding << ": " << want << "\n" << run.out;
    }
    for (const std::string& want : row.in_err) {
      EXPECT_NE(run.err.find(want), std::string::npos) << row.finding << ": " << want << "\n" << run.err;
    }
    for (const std::string& never : row.nowhere) {
      EXPECT_EQ((run.out + run.err).find(never), std::string::npos) << row.finding << ": " << never << "\n"
                                                                    << run.out << run.err;
    }
  }
  EXPECT_TRUE(fs::exists(home_.path("Downloads/a.bin"))) << "asked, never answered: nothing moves";
}

// The size tree comes only when asked for, by the flag or by the option
// through the page's own command; then as the report's last key.
TEST_F(CliTest, SizeTreeOnlyWhenAsked) {
  home_.file("Documents/deep/er/report.pdf", 70'000);
  // The last row gives the options as a list. It is accepted, and as it does not ask for sizeTree,
  // no tree comes.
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
    // ordered_json keeps the keys as they were written; plain json sorts them by name, and back()
    // might then not be the report's last key.
    const auto report = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(report.contains("sizeTree"), row.tree) << row.args.back();
    if (!row.tree) continue;
    EXPECT_EQ(report.back(), report["sizeTree"]) << row.args.back();
    // Four steps of index 0 lead from the home through Documents, deep and er to report.pdf, as
    // each folder holds a single entry.
    const auto& deep = report["sizeTree"]["children"][0]["children"][0]["children"][0]["children"][0];
    EXPECT_EQ(deep["path"], home_.path("Documents/deep/er/report.pdf")) << row.args.back();
    EXPECT_EQ(deep["kind"], "file");
  }
  // A wrong type is refused, not read as off. The failure text is printed as a JSON string, so its
  // own quotes arrive escaped and carry a second layer of escapes in the literal.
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

// Short output may sit in the C library's buffer until the final flush, so a tool that checks only
// its print calls would report success here. Both readable and JSON forms are tried against both
// kinds of broken output.
TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError) {
  const std::vector<std::string> commands[] = {
      {"scan"}, {"scan", "--json"}, {"call", "cancel_scan"}, {"env"}, {"env", "--json"}};
  // A write to /dev/full fails with ENOSPC, number 28 on Linux, and a write to a closed descriptor
  // with EBADF, number 9.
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
  // The control: with a working output the same call succeeds, so the failures above come from the
  // writing and not from the command.
  const CliRun fine = run_cli({"call", "cancel_scan"});
  EXPECT_EQ(fine.exit_code, 0) << fine.err;
  EXPECT_EQ(fine.out, "null\n");
}

// A report far larger than the C library's buffer: the failing write is
// made at once, and its cause must still be named at the end.
TEST_F(CliTest, LargeOutputThatCannotBeWrittenNamesTheCause) {
  StubPath stubs;
  stubs.isolate();  // no `du`: every measured folder is a record of its own, at once
  // Each path adds at least 44 characters below the home, so 300 of them come to more than 13,000
  // bytes before the rest of the report is counted.
  for (int p = 0; p < 300; ++p)
    home_.dir("code/project-with-a-long-name-" + std::to_string(p) + "/node_modules");
  const CliRun run = run_cli({"scan", "--json"}, {.stdout_mode = Stdout::DevFull});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // Later calls may overwrite errno, so the cause has to be kept from the first failed write for
  // the message to name it.
  EXPECT_NE(run.err.find("vardlune: could not write standard output: No space left on device (os error 28)"),
            std::string::npos)
      << run.err;
}

// Ctrl-C during a scan: what was found so far, marked as partial, and the
// status a shell gives a command ended by SIGINT, so that a script never
// takes it for a finished scan.
TEST_F(CliTest, CtrlCPrintsThePartialReportAndExits130) {
  TempTree scratch;
  // Kept in a second tree, so that the marker is not part of the home being scanned.
  const std::string started_file = scratch.path("started");
  StubPath stubs;
  // The stub leaves the marker as soon as it runs, then sleeps for 0.2 s so that the signal can
  // land while measuring is under way. It then prints a line in du's form: 4, a tab and the
  // folder.
  stubs.stub("du", "touch '" + started_file + "'\nsleep 0.2\nprintf '4\\t.\\n'");
  for (int p = 0; p < 40; ++p) home_.dir("p" + std::to_string(p) + "/node_modules");
  for (const bool json : {false, true}) {
    // The first round leaves its marker behind; without this the second would send the signal
    // before its own child had begun.
    std::filesystem::remove(started_file);
    std::vector<std::string> args = {"scan", "--threads", "1"};
    if (json) args.push_back("--json");
    const auto started = testing::start_cli(args);
    // Checked before the kill below: a pid of 0 or less would send the signal to a process group,
    // or with -1 to every process the user may signal.
    ASSERT_GT(started.pid, 0);
    // Waits at most 1000 * 5 ms, about 5 s. If the marker never comes, the signal goes out anyway
    // and the test moves on to its checks instead of hanging.
    for (int waited = 0; !fs::exists(started_file) && waited < 1000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(started.pid, SIGINT);
    const CliRun run = testing::finish_cli(started);
    // 128 plus the signal's number, and SIGINT is 2.
    EXPECT_EQ(run.exit_code, 130) << json << run.err;
    EXPECT_NE(run.err.find("vardlune scan: cancelled; the report is partial"), std::string::npos) << run.err;
    if (json) {
      EXPECT_EQ(nlohmann::json::parse(run.out).at("cancelled"), true) << run.out;
    } else {
      EXPECT_NE(run.out.find("(cancelled: partial results)"), std::string::npos) << run.out;
    }
  }
}

// Both forms of the answer end with the same status: 0 only when every item
// was moved.
TEST_F(CliTest, TrashExitsOneUnlessEveryItemMovedInBothForms) {
  const ScopedEnv trash_home{"XDG_DATA_HOME", home_.path(".local/share")};
  for (const bool json : {true, false}) {
    const std::string form = json ? "--json" : "readable";
    // Written again in each round, because the first round moves moved.bin away.
    home_.file("Documents/kept.txt", 10);
    home_.file("Downloads/moved.bin", 10);
    // Passes --yes, so the 1 expected below comes from the refusal; an approved path without --yes
    // ends with 2 instead.
    std::vector<std::string> refused = {"trash", "--yes", home_.path("Documents/kept.txt")};
    std::vector<std::string> moved = {"trash", "--yes", home_.path("Downloads/moved.bin")};
    if (json) {
      refused.push_back("--json");
      moved.push_back("--json");
    }
    const CliRun none = run_cli(refused);
    EXPECT_EQ(none.exit_code, 1) << form << ": " << none.out << none.err;
    if (json) {
      // The false turns exceptions off: text that is not JSON gives a discarded value, and the
      // array check then prints the output.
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
