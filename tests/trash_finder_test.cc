#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/file_facts.h"
#include "support/namespace_child.h"
#include "support/racer.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::inode_of;
using testing::read_file;
using testing::StubPath;
using testing::TempTree;

// `text` with every "{H}" replaced by the case's home folder.
std::string with_home(std::string text, const std::string& home) {
  for (std::size_t at = text.find("{H}"); at != std::string::npos; at = text.find("{H}", at + home.size())) {
    text.replace(at, 3, home);
  }
  return text;
}

constexpr const char* kStillInPlace =
    "Error during a `trash` operation: Unknown { description: \"the move reported success but the item is "
    "still "
    "in place\" }";

// A stand-in `osascript` that records each call's arguments byte for byte
// (one file per argument in a fresh folder per call), then runs `tail`.  It
// never touches the item it is asked about.
class FinderStub {
 public:
  explicit FinderStub(std::string_view tail) {
    records.dir("calls");
    stubs.stub("osascript", "d=$(mktemp -d '" + records.path("calls") +
                                "/call.XXXXXX') || exit 99\n"
                                "i=0\n"
                                "for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$d/arg$i\"; done\n" +
                                std::string(tail));
  }

  // The arguments of every call so far, in no particular order of calls.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& call : fs::directory_iterator(records.path("calls"))) {
      std::vector<std::string> args;
      for (int i = 1; fs::exists(call.path() / ("arg" + std::to_string(i))); ++i) {
        args.push_back(read_file(call.path() / ("arg" + std::to_string(i))));
      }
      out.push_back(std::move(args));
    }
    return out;
  }

  TempTree records;
  StubPath stubs;
};

class TrashFinderTest : public ::testing::Test {
 protected:
  ApprovedItem approve(const std::string& relative) {
    home.file(relative);
    auto item = approve_trash_path(home.root(), home.path(relative));
    EXPECT_TRUE(item.has_value()) << relative << ": " << item.error();
    return item.value_or(ApprovedItem{});
  }
  // The move job's sequence around the Finder route, as a request runs it.
  std::expected<TrashMoved, std::string> move(const ApprovedItem& item) {
    return move_approved_item(home.root(), item, *mover);
  }

  TempTree home;
  std::unique_ptr<TrashMover> mover = make_finder_trash_mover();
};

TEST_F(TrashFinderTest, HandsFinderTheResolvedPathEscaped) {
  struct Row {
    std::string name;
    std::string in_script;  // how the name must appear inside the AppleScript string
  };
  const std::vector<Row> rows = {
      {"setup.dmg", "setup.dmg"},
      {"say \"hi\".txt", "say \\\"hi\\\".txt"},
      {"back\\slash.txt", "back\\\\slash.txt"},
      {"end\\\"mix\\", "end\\\\\\\"mix\\\\"},
      {"with  space .txt", "with  space .txt"},
      {"new\nline.txt", "new\nline.txt"},
      {"F\xc3\xafilm \xc3\x9f \xe6\x98\xa0.mov", "F\xc3\xafilm \xc3\x9f \xe6\x98\xa0.mov"},
  };
  for (const Row& row : rows) {
    FinderStub stub("exit 0");
    const ApprovedItem item = approve("Downloads/" + row.name);
    // The stand-in moves nothing, so success must not be believed.
    const auto moved = move(item);
    ASSERT_FALSE(moved.has_value()) << row.name;
    EXPECT_EQ(moved.error(), kStillInPlace) << row.name;
    EXPECT_TRUE(fs::exists(item.path)) << row.name;

    const auto calls = stub.calls();
    ASSERT_EQ(calls.size(), 1u) << row.name;
    const std::string expected = "tell application \"Finder\" to delete { POSIX file \"" + home.root() +
                                 "/Downloads/" + row.in_script + "\" }";
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-e", expected})) << row.name;
  }
}

TEST_F(TrashFinderTest, ReportsHowTheToolFailed) {
  struct Row {
    std::string tail;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"printf '29:106: execution error: Finder got an error: \"x\" (-1728)\\n' >&2; exit 1",
       "Error during a `trash` operation: Os { code: 1, description: \"The AppleScript exited with error. "
       "stderr: "
       "29:106: execution error: Finder got an error: \\\"x\\\" (-1728)\\n\" }"},
      {"printf 'bad \\377 byte' >&2; exit 7",
       "Error during a `trash` operation: Os { code: 7, description: \"The AppleScript exited with error. "
       "stderr: "
       "bad \xef\xbf\xbd byte\" }"},
      {"printf 'bye' >&2; kill -9 $$",
       "Error during a `trash` operation: Unknown { description: \"The AppleScript exited with error. "
       "stderr: "
       "bye\" }"},
  };
  for (const Row& row : rows) {
    FinderStub stub(row.tail);
    const ApprovedItem item = approve("Desktop/note.txt");
    const auto moved = move(item);
    ASSERT_FALSE(moved.has_value()) << row.tail;
    EXPECT_EQ(moved.error(), row.error) << row.tail;
    EXPECT_EQ(stub.calls().size(), 1u) << row.tail;
    EXPECT_TRUE(fs::exists(item.path)) << row.tail;
  }
}

TEST_F(TrashFinderTest, ReportsAToolThatCannotStart) {
  StubPath empty;
  empty.isolate();
  const ApprovedItem item = approve("Movies/clip.mov");
  const auto moved = move(item);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error(),
            "Error during a `trash` operation: Unknown { description: \"No such file or directory (os error "
            "2)\" }");
}

TEST_F(TrashFinderTest, SucceedsWhenTheItemLeftItsPlace) {
  // The stand-in waits until the test, playing Finder, has moved the item.
  const ApprovedItem item = approve("Downloads/setup.dmg");
  FinderStub stub("n=0; while [ -e '" + item.path +
                  "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done; exit 0");
  std::expected<TrashMoved, std::string> moved;
  std::thread worker([&] { moved = move(item); });
  for (int i = 0; i < 1000 && stub.calls().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  home.dir(".Trash");
  EXPECT_EQ(std::rename(item.path.c_str(), home.path(".Trash/setup 10.32.07.dmg").c_str()), 0);
  worker.join();
  EXPECT_TRUE(moved.has_value()) << moved.error();
}

TEST_F(TrashFinderTest, NeverRunsTheToolForAChangedOrUnnameableItem) {
  FinderStub stub("exit 0");
  const ApprovedItem swapped = approve("Downloads/a.dmg");
  home.file("Downloads/b.dmg");
  ASSERT_EQ(std::rename(home.path("Downloads/b.dmg").c_str(), swapped.path.c_str()), 0);
  EXPECT_EQ(move(swapped).error(), kPathNowOtherItem);

  // A home folder whose own name is not UTF-8: validation only looks below it.
  home.file("\xff-home/Desktop/x.txt");
  const auto odd = approve_trash_path(home.path("\xff-home"), home.path("\xff-home/Desktop/x.txt"));
  ASSERT_TRUE(odd.has_value()) << odd.error();
  EXPECT_EQ(move_approved_item(home.path("\xff-home"), *odd, *mover).error(),
            "Error during a `trash` operation: Unknown { description: \"path is not valid UTF-8 text\" }");
  EXPECT_TRUE(stub.calls().empty());
}

// Finder acts on a path string some time after the check.  Whatever a
// stand-in does instead of moving the approved item into ~/.Trash is
// reported as a failure, never as success, and the failure says what else
// went to the Trash.  The approved item itself in the Trash is success,
// whatever its folder is called by then.
TEST_F(TrashFinderTest, AStandInThatMovesSomethingElseIsAFailure) {
  struct Row {
    std::string name;
    std::string tail;          // the stand-in's work; $H is the home folder
    std::string reason;        // the failure's description, {H} for the home folder; empty: success
    std::string item_after;    // where the approved item is afterwards, below the home folder
    std::string secret_after;  // where the unapproved file is afterwards
  };
  const std::string changed = "path changed during the move: ";
  const std::string not_from_there =
      " went to the Trash during the move and is still there: it was not in "
      "{H}/Downloads/race before the move";
  const std::vector<Row> rows = {
      {"moves another file", "mv \"$H/Documents/other.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place; {H}/.Trash/other.txt" + not_from_there,
       "Downloads/race/victim.txt", "Documents/secret/victim.txt"},
      {"moves the item elsewhere", "mv \"$H/Downloads/race/victim.txt\" \"$H/Documents/\"",
       changed + "the approved item is not in the Trash", "Documents/victim.txt",
       "Documents/secret/victim.txt"},
      {"moves the folder, then the item",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && mv \"$H/Downloads/away/victim.txt\" \"$H/.Trash/\"",
       "", ".Trash/victim.txt", "Documents/secret/victim.txt"},
      {"follows a folder swapped for a link",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && ln -s ../Documents/secret \"$H/Downloads/race\" && "
       "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place; {H}/.Trash/victim.txt" + not_from_there,
       "Downloads/away/victim.txt", ".Trash/victim.txt"},
  };
  for (const Row& row : rows) {
    TempTree case_home{
        {"Downloads/race/victim.txt"}, {"Documents/other.txt"}, {"Documents/secret/victim.txt"}};
    case_home.dir(".Trash");
    auto item = approve_trash_path(case_home.root(), case_home.path("Downloads/race/victim.txt"));
    ASSERT_TRUE(item.has_value()) << row.name;
    const ino_t approved = inode_of(item->path);
    const ino_t secret = inode_of(case_home.path("Documents/secret/victim.txt"));
    FinderStub stub("H='" + case_home.root() + "'\n" + row.tail + " || exit 98\nexit 0");
    const auto moved = move_approved_item(case_home.root(), *item, *mover);
    EXPECT_EQ(inode_of(case_home.path(row.item_after)), approved) << row.name;
    EXPECT_EQ(inode_of(case_home.path(row.secret_after)), secret) << row.name;
    EXPECT_EQ(stub.calls().size(), 1u) << row.name;
    if (row.reason.empty()) {
      EXPECT_TRUE(moved.has_value()) << row.name << ": " << moved.error();
      continue;
    }
    ASSERT_FALSE(moved.has_value()) << row.name;
    const std::string reason = with_home(row.reason, case_home.root());
    EXPECT_EQ(moved.error(), "Error during a `trash` operation: Unknown { description: \"" + reason + "\" }")
        << row.name;
  }
}

// The attack on the put-back: a folder on the path is swapped for a link
// twice, once before Finder resolves the path (so that it takes a file from
// ~/Documents/secret) and once after (so that the path leads to a second
// target).  Whatever the second target, nothing is put anywhere but the
// folder the mover held, and the file taken stays in the Trash, named in the
// reply, where Finder's own record can return it.
TEST_F(TrashFinderTest, ThePutBackNeverFollowsThePath) {
  TempTree outside;  // beside the home folder, never inside it
  struct Row {
    std::string name;
    std::string second;  // the stand-in's second step; $H home, $O outside
    std::string stderr_and_exit = "exit 0";
    std::string error_start =
        "Unknown { description: \"the move reported success but the item is still in place";
  };
  const std::vector<Row> rows = {
      {"a folder outside the home", "ln -s \"$O/drop\" \"$H/Downloads/race\""},
      {"a user folder", "ln -s ../.config \"$H/Downloads/race\""},
      {"a folder where the name is taken", "ln -s ../Documents/taken \"$H/Downloads/race\""},
      {"the held folder under its own name again", "mv \"$H/Downloads/away\" \"$H/Downloads/race\""},
      {"a folder outside the home, and the tool failed", "ln -s \"$O/drop\" \"$H/Downloads/race\"",
       "printf 'timed out' >&2; exit 1",
       "Os { code: 1, description: \"The AppleScript exited with error. stderr: timed out"},
  };
  const auto names_in = [](const std::string& folder) {
    std::vector<std::pair<std::string, ino_t>> out;
    for (const auto& entry : fs::directory_iterator(folder))
      out.emplace_back(entry.path().filename().string(), inode_of(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const Row& row : rows) {
    TempTree case_home{{"Downloads/race/victim.txt"},
                       {"Documents/secret/victim.txt"},
                       {"Documents/taken/victim.txt"},
                       {".config/app.conf"},
                       {".Trash/"}};
    fs::remove_all(outside.path("drop"));
    outside.dir("drop");
    auto item = approve_trash_path(case_home.root(), case_home.path("Downloads/race/victim.txt"));
    ASSERT_TRUE(item.has_value()) << row.name;
    const ino_t secret = inode_of(case_home.path("Documents/secret/victim.txt"));
    const auto config_before = names_in(case_home.path(".config"));
    const auto taken_before = names_in(case_home.path("Documents/taken"));
    FinderStub stub("H='" + case_home.root() + "'\nO='" + outside.root() +
                    "'\n"
                    "mv \"$H/Downloads/race\" \"$H/Downloads/away\" || exit 98\n"
                    "ln -s ../Documents/secret \"$H/Downloads/race\" || exit 98\n"
                    "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\" || exit 98\n"
                    "rm \"$H/Downloads/race\" || exit 98\n" +
                    row.second + " || exit 98\n" + row.stderr_and_exit);
    const auto moved = move_approved_item(case_home.root(), *item, *mover);

    ASSERT_FALSE(moved.has_value()) << row.name;
    const std::string trashed = case_home.path(".Trash/victim.txt");
    EXPECT_EQ(moved.error(), "Error during a `trash` operation: " + row.error_start + "; " + trashed +
                                 " went to the Trash during the move and is still there: it was not in " +
                                 case_home.path("Downloads/race") + " before the move\" }")
        << row.name;
    EXPECT_EQ(inode_of(trashed), secret) << row.name;
    EXPECT_TRUE(fs::is_empty(outside.path("drop"))) << row.name;
    EXPECT_EQ(names_in(case_home.path(".config")), config_before) << row.name;
    EXPECT_EQ(names_in(case_home.path("Documents/taken")), taken_before) << row.name;
    EXPECT_EQ(inode_of(case_home.path(fs::is_symlink(case_home.path("Downloads/race"))
                                          ? "Downloads/away/victim.txt"
                                          : "Downloads/race/victim.txt")),
              item->inode)
        << row.name;
  }
}

// What went to the Trash from the held folder itself (its names swapped
// while Finder worked) goes back there under the name it had, even when the
// path leads elsewhere by then; a name taken meanwhile leaves it in the
// Trash, named.
TEST_F(TrashFinderTest, WhatCameFromTheHeldFolderGoesBackThere) {
  TempTree outside;
  const std::string swap_names =
      "mv \"$H/Downloads/race/victim.txt\" \"$H/Downloads/race/kept.txt\" && "
      "mv \"$H/Downloads/race/other.txt\" \"$H/Downloads/race/victim.txt\" && "
      "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\" && "
      "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && ln -s \"$O\" \"$H/Downloads/race\"";
  struct Row {
    std::string name;
    std::string tail;
    std::string outcome;      // after "{H}/.Trash/victim.txt went to the Trash during the move and "
    std::string other_after;  // where other.txt's file is afterwards, below the home folder
  };
  const std::vector<Row> rows = {
      {"its name free", swap_names, "has been put back as other.txt in the folder it came from",
       "Downloads/away/other.txt"},
      {"its name taken", swap_names + " && touch \"$H/Downloads/away/other.txt\"",
       "is still there: it could not be put back as other.txt in the folder it came from: File exists (os "
       "error 17)",
       ".Trash/victim.txt"},
  };
  for (const Row& row : rows) {
    TempTree case_home{{"Downloads/race/victim.txt"}, {"Downloads/race/other.txt"}, {".Trash/"}};
    auto item = approve_trash_path(case_home.root(), case_home.path("Downloads/race/victim.txt"));
    ASSERT_TRUE(item.has_value()) << row.name;
    const ino_t other = inode_of(case_home.path("Downloads/race/other.txt"));
    FinderStub stub("H='" + case_home.root() + "'\nO='" + outside.root() + "'\n" + row.tail +
                    " || exit 98\nexit 0");
    const auto moved = move_approved_item(case_home.root(), *item, *mover);
    ASSERT_FALSE(moved.has_value()) << row.name;
    EXPECT_EQ(moved.error(), "Error during a `trash` operation: Unknown { description: \"" +
                                 std::string("path changed during the move: ") +
                                 "the approved item is not in the Trash; " +
                                 case_home.path(".Trash/victim.txt") +
                                 " went to the Trash during the move and " + row.outcome + "\" }")
        << row.name;
    EXPECT_EQ(inode_of(case_home.path(row.other_after)), other) << row.name;
    EXPECT_EQ(inode_of(case_home.path("Downloads/away/kept.txt")), item->inode) << row.name;
    EXPECT_TRUE(fs::is_empty(outside.root())) << row.name;
  }
}

// A tool that reports a failure after Finder did move the approved item (an
// Apple event that timed out while Finder went on): the failure says where
// the item is.
TEST_F(TrashFinderTest, AFailureSaysWhenTheItemIsInTheTrashAnyway) {
  home.dir(".Trash");
  const ApprovedItem item = approve("Downloads/setup.dmg");
  FinderStub stub("mv '" + item.path + "' '" + home.path(".Trash") + "/' && printf 'timed out' >&2; exit 1");
  const auto moved = move(item);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(
      moved.error(),
      "Error during a `trash` operation: Os { code: 1, description: \"The AppleScript exited with error. "
      "stderr: timed out; yet the approved item is in the Trash, as " +
          home.path(".Trash/setup.dmg") + "\" }");
  EXPECT_EQ(inode_of(home.path(".Trash/setup.dmg")), item.inode);
}

// A hard link of the item already in the Trash is not the item arriving
// there: a tool that did nothing is not believed.
TEST_F(TrashFinderTest, AnOldLinkInTheTrashIsNotTheItem) {
  FinderStub stub("exit 0");
  const ApprovedItem item = approve("Downloads/setup.dmg");
  home.dir(".Trash");
  ASSERT_EQ(::link(item.path.c_str(), home.path(".Trash/setup.dmg").c_str()), 0);
  EXPECT_EQ(move(item).error(), kStillInPlace);
}

// The Trash may not be listable (on macOS ~/.Trash is privacy-protected
// without Full Disk Access): the verdict is then the tool's word and the
// item's absence from its folder under any name, and the reply says what
// was not seen.  A failure to list is never a changed path.  Root may list
// any folder, so the rows run in a child as an account without that right
// (an unreadable but writable ~/.Trash, as Finder may still fill it).
TEST_F(TrashFinderTest, ATrashThatCannotBeListed) {
  TempTree root;
  const auto child = testing::run_in_namespace({"--map-user=65534", "--map-group=65534"},
                                               "TrashFinderInNamespace.*UnlistableTrash", root.root());
  if (!child.available) GTEST_SKIP() << "user namespaces are not available here";
  EXPECT_TRUE(child.passed) << child.output;
}

TEST(TrashFinderInNamespace, DISABLED_UnlistableTrash) {
  if (!testing::namespace_root()) GTEST_SKIP() << "runs only inside TrashFinderTest.ATrashThatCannotBeListed";
  ASSERT_NE(::geteuid(), 0u);
  const auto mover = make_finder_trash_mover();
  const std::string denied = "the Trash could not be listed: Permission denied (os error 13)";
  struct Row {
    std::string name;
    std::string tail;   // $I the item, $T the Trash
    std::string error;  // empty: moved, with the note below
  };
  const std::vector<Row> rows = {
      {"moved", "mv \"$I\" \"$T/\"", ""},
      {"moved, and the tool failed", "mv \"$I\" \"$T/\" && printf 'timed out' >&2 && exit 1",
       "Os { code: 1, description: \"The AppleScript exited with error. stderr: timed out; the Trash could "
       "not "
       "be listed to see what went there: Permission denied (os error 13)\" }"},
      {"nothing moved", "true",
       "Unknown { description: \"the move reported success but the item is still in its folder, as "
       "setup.dmg; " +
           denied + "\" }"},
      {"renamed in its folder", "mv \"$I\" \"${I%/*}/renamed.dmg\"",
       "Unknown { description: \"the move reported success but the item is still in its folder, as "
       "renamed.dmg; " +
           denied + "\" }"},
  };
  for (const Row& row : rows) {
    TempTree home{{"Downloads/setup.dmg"}, {".Trash/"}};
    ASSERT_EQ(::chmod(home.path(".Trash").c_str(), 0300), 0);
    FinderStub stub("I='" + home.path("Downloads/setup.dmg") + "'\nT='" + home.path(".Trash") + "'\n" +
                    row.tail + " || exit 98\nexit 0");
    const auto results = move_paths_job(home.root(), {home.path("Downloads/setup.dmg")}, *mover);
    ASSERT_TRUE(results.has_value()) << row.name;
    const TrashResult& result = (*results)[0];
    if (row.error.empty()) {
      EXPECT_TRUE(result.ok()) << row.name << ": " << *result.error;
      EXPECT_EQ(result.note, "the tool reported success and the item has left its folder; " + denied +
                                 ", so it was not seen there")
          << row.name;
      EXPECT_NE(to_json({result}).find("\"note\":"), std::string::npos) << row.name;
    } else {
      EXPECT_EQ(result.error, "Error during a `trash` operation: " + row.error) << row.name;
    }
  }
}

// An item on another volume than the home folder goes to that volume's own
// Trash (.Trashes/<uid> at its top), where the mover looks for it.  The
// volume is a tmpfs mounted in a child's namespace.
TEST_F(TrashFinderTest, AnItemOnAnotherVolume) {
  TempTree root;
  const auto child = testing::run_in_namespace({"-rm"}, "TrashFinderInNamespace.*OtherVolume", root.root());
  if (!child.available) GTEST_SKIP() << "user and mount namespaces are not available here";
  EXPECT_TRUE(child.passed) << child.output;
}

TEST(TrashFinderInNamespace, DISABLED_OtherVolume) {
  const auto root = testing::namespace_root();
  if (!root) GTEST_SKIP() << "runs only inside TrashFinderTest.AnItemOnAnotherVolume";
  const std::string home = *root + "/home";
  const std::string top = home + "/Downloads/stick";
  fs::create_directories(top);
  fs::create_directories(home + "/.Trash");
  ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=1m"), 0);
  fs::create_directories(top + "/sub");
  std::ofstream(top + "/sub/photo.jpg") << "pixels";
  const std::string trash = top + "/.Trashes/" + std::to_string(::getuid());
  const ino_t inode = inode_of(top + "/sub/photo.jpg");
  const auto mover = make_finder_trash_mover();
  FinderStub stub("mkdir -p '" + trash + "' && mv '" + top + "/sub/photo.jpg' '" + trash + "/' || exit 98");
  const auto results = move_paths_job(home, {top + "/sub/photo.jpg"}, *mover);
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  EXPECT_EQ((*results)[0].note, std::nullopt);
  EXPECT_EQ(inode_of(trash + "/photo.jpg"), inode);
}

// The racer: a stand-in acts on the path 100 ms after it starts, as Finder
// would, and meanwhile another thread swaps the folder on the path for a
// link to ~/Documents/secret (renameat2 RENAME_EXCHANGE), then, once the
// stand-in has moved what the path led to, leaves the link or points it at
// a folder outside the home.  Nothing ever lands outside the held folder;
// every unapproved item that went to the Trash stays there and is named in
// the reply; a success reply always means the approved item is in the Trash.
//
// VARDLUNE_FINDER_RACE_ATTEMPTS sets the attempts per mode (default 100).
enum class Then { LeaveTheLink, PointItOutside };

struct FinderRaceTally {
  int attempts = 0;
  int swaps = 0;
  int moved = 0;               // success replies
  int unapproved_trashed = 0;  // the stand-in moved the secret file to the Trash
  int unreported = 0;          // ... and the reply did not name it there
  int landed_elsewhere = 0;    // attempts that put something outside the held folder
  int success_not_moved = 0;   // a success reply while the approved item is not in the Trash
};

class TrashFinderConcurrency : public ::testing::Test {
 protected:
  FinderRaceTally run(Then then, int attempts) {
    FinderRaceTally tally;
    const std::string race = home.path("Downloads/race");
    const std::string flip = home.path("Downloads/flip");
    const std::string started = markers.path("started");
    const std::string acted = markers.path("acted");
    FinderStub stub("touch '" + started + "'\nsleep 0.1\nmv '" + race + "/victim.txt' '" +
                    home.path(".Trash") + "/' 2>/dev/null\ntouch '" + acted + "'\nexit 0");
    std::minstd_rand random(std::random_device{}());
    for (int i = 0; i < attempts; ++i) {
      home.write("Downloads/race/victim.txt", "approved " + std::to_string(i));
      home.write("Documents/secret/victim.txt", "secret " + std::to_string(i));
      const ino_t approved = inode_of(race + "/victim.txt");
      const ino_t secret = inode_of(home.path("Documents/secret/victim.txt"));
      fs::remove(started);
      fs::remove(acted);
      // Mostly before the stand-in acts, sometimes after it.
      const auto delay = std::chrono::milliseconds(random() % 130);

      int swaps = 0;
      bool pointed_outside = false;
      testing::Racer racer([&](const std::atomic<bool>& done) {
        if (!testing::wait_for_file(started, done)) return;
        std::this_thread::sleep_for(delay);
        if (!testing::exchange_paths(race, flip)) return;
        ++swaps;
        if (then == Then::PointItOutside && testing::wait_for_file(acted, done) &&
            std::rename(outside_link.c_str(), race.c_str()) == 0) {
          ++swaps;
          pointed_outside = true;
        }
      });
      const auto results = move_paths_job(home.root(), {race + "/victim.txt"}, *mover);
      racer.stop();
      tally.swaps += swaps;
      if (pointed_outside) {
        // race is the link to outside, flip the real folder: make them race and flip again.
        fs::rename(race, outside_link);
        fs::rename(flip, race);
        home.symlink("../Documents/secret", "Downloads/flip");
      } else if (fs::is_symlink(race)) {
        testing::exchange_paths(race, flip);
      }
      ++tally.attempts;

      std::string secret_in_trash, approved_in_trash;
      for (const auto& entry : fs::directory_iterator(home.path(".Trash"))) {
        if (inode_of(entry.path()) == secret) secret_in_trash = entry.path().string();
        if (inode_of(entry.path()) == approved) approved_in_trash = entry.path().string();
      }
      const bool ok = results && (*results)[0].ok();
      const std::string error = results && !ok ? *(*results)[0].error : std::string();
      if (ok) {
        ++tally.moved;
        if (approved_in_trash.empty()) ++tally.success_not_moved;
      }
      if (!secret_in_trash.empty()) {
        ++tally.unapproved_trashed;
        if (error.find(secret_in_trash + " went to the Trash during the move and is still there") ==
            std::string::npos) {
          ++tally.unreported;
        }
      }
      // Outside the held folder: anything in the outside folder, the secret
      // file gone from both its place and the Trash, or put back into its
      // place through the link.
      const bool secret_in_place = inode_of(home.path("Documents/secret/victim.txt")) == secret;
      if (!fs::is_empty(outside.root()) || (secret_in_trash.empty() && !secret_in_place) ||
          error.find("put back as " + home.path("Documents/secret")) != std::string::npos) {
        ++tally.landed_elsewhere;
      }
      for (const char* folder : {".Trash"}) {
        for (const auto& entry : fs::directory_iterator(home.path(folder))) fs::remove_all(entry.path());
      }
      for (const auto& entry : fs::directory_iterator(outside.root())) fs::remove_all(entry.path());
    }
    return tally;
  }

  void report(const char* mode, const FinderRaceTally& t) {
    std::cout << "[ racer    ] finder, " << mode << ": " << t.attempts << " attempts, " << t.swaps
              << " swaps, " << t.moved << " moved, " << t.unapproved_trashed
              << " unapproved items sent to the Trash and left there, " << t.unreported
              << " of them unreported, " << t.landed_elsewhere
              << " attempts put something outside the held folder, " << t.success_not_moved
              << " success replies for an item not in the Trash\n";
    EXPECT_EQ(t.unreported, 0) << mode;
    EXPECT_EQ(t.landed_elsewhere, 0) << mode;
    EXPECT_EQ(t.success_not_moved, 0) << mode;
    EXPECT_GT(t.unapproved_trashed, 0) << mode << ": the racer never won, so the test proved nothing";
  }

  TempTree home{{"Downloads/race/"}, {"Documents/secret/"}, {".Trash/"}};
  TempTree outside;  // beside the home folder
  TempTree markers;
  std::string outside_link = home.path("Downloads/outside");
  std::unique_ptr<TrashMover> mover = make_finder_trash_mover();

  void SetUp() override {
    home.symlink("../Documents/secret", "Downloads/flip");
    fs::create_directory_symlink(outside.root(), outside_link);
  }
};

TEST_F(TrashFinderConcurrency, FolderSwappedForALinkWhileFinderWorks) {
  report("link left",
         run(Then::LeaveTheLink, testing::attempts_from_env("VARDLUNE_FINDER_RACE_ATTEMPTS", 100)));
}

TEST_F(TrashFinderConcurrency, LinkPointedOutsideTheHomeBeforeThePutBack) {
  report("link then outside",
         run(Then::PointItOutside, testing::attempts_from_env("VARDLUNE_FINDER_RACE_ATTEMPTS", 100)));
}

}  // namespace
}  // namespace vardlune_lite
