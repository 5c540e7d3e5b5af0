#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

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
  std::expected<void, std::string> move(const ApprovedItem& item) {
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
  std::expected<void, std::string> moved;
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
    std::string tail;        // the stand-in's work; $H is the home folder
    std::string reason;      // the failure's description, {H} for the home folder; empty: success
    std::string item_after;  // where the approved item is afterwards, below the home folder
  };
  const std::string changed = "path changed during the move: ";
  const std::vector<Row> rows = {
      {"moves another file", "mv \"$H/Documents/other.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place; {H}/.Trash/other.txt went to the Trash "
       "during "
       "the move and is still there; where it came from is not known",
       "Downloads/race/victim.txt"},
      {"moves the item elsewhere", "mv \"$H/Downloads/race/victim.txt\" \"$H/Documents/\"",
       changed + "the approved item is not in the Trash", "Documents/victim.txt"},
      {"moves the folder, then the item",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && mv \"$H/Downloads/away/victim.txt\" \"$H/.Trash/\"",
       "", ".Trash/victim.txt"},
      {"follows a folder swapped for a link",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && ln -s ../Documents/secret \"$H/Downloads/race\" && "
       "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place; {H}/.Trash/victim.txt went to the Trash "
       "during "
       "the move and has been put back as {H}/Documents/secret/victim.txt",
       "Downloads/away/victim.txt"},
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
    EXPECT_EQ(inode_of(case_home.path("Documents/secret/victim.txt")), secret) << row.name;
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

// What the stand-in moved instead of the approved item, as Finder would
// after a folder on the path became a link: told with where it is in the
// Trash, and put back where the path now leads when that place is free.
TEST_F(TrashFinderTest, WhatElseWentToTheTrashIsToldAndPutBack) {
  const std::string swap =
      "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && ln -s ../Documents/secret \"$H/Downloads/race\" && ";
  struct Row {
    std::string name;
    std::string tail;          // $H is the home folder
    std::string error;         // {H} for the home folder
    std::string secret_after;  // where the unapproved file is afterwards, below the home folder
  };
  const std::vector<Row> rows = {
      {"under a name Finder chose",
       swap + "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/victim 10.32.07.txt\"",
       "Unknown { description: \"the move reported success but the item is still in place; {H}/.Trash/victim "
       "10.32.07.txt went to the Trash during the move and has been put back as "
       "{H}/Documents/secret/victim.txt\" }",
       "Documents/secret/victim.txt"},
      {"and the tool said it failed",
       swap + "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\" && printf 'timed out' >&2 && exit 1",
       "Os { code: 1, description: \"The AppleScript exited with error. stderr: timed out; "
       "{H}/.Trash/victim.txt "
       "went to the Trash during the move and has been put back as {H}/Documents/secret/victim.txt\" }",
       "Documents/secret/victim.txt"},
      {"and the link was undone before the check",
       swap + "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\" && rm \"$H/Downloads/race\" && "
              "mv \"$H/Downloads/away\" \"$H/Downloads/race\"",
       "Unknown { description: \"the move reported success but the item is still in place; "
       "{H}/.Trash/victim.txt "
       "went to the Trash during the move and is still there: it could not be put back as "
       "{H}/Downloads/race/victim.txt: File exists (os error 17)\" }",
       ".Trash/victim.txt"},
  };
  for (const Row& row : rows) {
    TempTree case_home{{"Downloads/race/victim.txt"}, {"Documents/secret/victim.txt"}};
    case_home.dir(".Trash");
    auto item = approve_trash_path(case_home.root(), case_home.path("Downloads/race/victim.txt"));
    ASSERT_TRUE(item.has_value()) << row.name;
    const ino_t secret = inode_of(case_home.path("Documents/secret/victim.txt"));
    FinderStub stub("H='" + case_home.root() + "'\n" + row.tail + " || exit 98\nexit 0");
    const auto moved = move_approved_item(case_home.root(), *item, *mover);
    ASSERT_FALSE(moved.has_value()) << row.name;
    EXPECT_EQ(moved.error(), "Error during a `trash` operation: " + with_home(row.error, case_home.root()))
        << row.name;
    EXPECT_EQ(inode_of(case_home.path(row.secret_after)), secret) << row.name;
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

// The racer: a stand-in acts on the path 100 ms after it starts, as Finder
// would, and meanwhile another thread swaps the folder on the path for a
// link to ~/Documents/secret (renameat2 RENAME_EXCHANGE), leaving it so or
// undoing it once the stand-in has moved what the path led to.  Every
// unapproved item that went to the Trash is named in the reply, and put back
// whenever the link still shows where it came from; a success reply always
// means the approved item is in the Trash.
//
// VARDLUNE_FINDER_RACE_ATTEMPTS sets the attempts per mode (default 100).
enum class Undo { Never, AfterTheMove };

struct FinderRaceTally {
  int attempts = 0;
  int swaps = 0;
  int moved = 0;               // success replies
  int unapproved_trashed = 0;  // the stand-in moved the secret file
  int put_back = 0;            // ... and it was back in its place afterwards
  int left_in_trash = 0;       // ... and it was still in the Trash afterwards
  int unreported = 0;          // ... still in the Trash, and the reply did not name it there
  int success_not_moved = 0;   // a success reply while the approved item is not in the Trash
};

class TrashFinderConcurrency : public ::testing::Test {
 protected:
  FinderRaceTally run(Undo undo, int attempts) {
    FinderRaceTally tally;
    const std::string race = home.path("Downloads/race");
    const std::string flip = home.path("Downloads/flip");
    const std::string started = markers.path("started");
    const std::string acted = markers.path("acted");
    FinderStub stub("touch '" + started + "'\nsleep 0.1\nmv '" + race + "/victim.txt' '" +
                    home.path(".Trash") + "/' 2>/dev/null\ntouch '" + acted + "'\nexit 0");
    const auto exchange = [&] {
      return ::renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, flip.c_str(), RENAME_EXCHANGE) == 0;
    };
    const auto wait_for = [](const std::string& marker, const std::atomic<bool>& done) {
      while (!fs::exists(marker) && !done.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      return fs::exists(marker);
    };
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

      std::atomic<bool> done{false};
      int swaps = 0;
      std::thread racer([&] {
        if (!wait_for(started, done)) return;
        std::this_thread::sleep_for(delay);
        if (exchange()) ++swaps;
        if (undo == Undo::AfterTheMove && wait_for(acted, done) && exchange()) ++swaps;
      });
      const auto results = move_paths_job(home.root(), {race + "/victim.txt"}, *mover);
      done.store(true);
      racer.join();
      tally.swaps += swaps;
      if (fs::is_symlink(race)) exchange();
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
        ++tally.left_in_trash;
        if (error.find(secret_in_trash + " went to the Trash during the move and is still there") ==
            std::string::npos) {
          ++tally.unreported;
        }
      } else if (inode_of(home.path("Documents/secret/victim.txt")) == secret &&
                 error.find("has been put back as " + home.path("Documents/secret/victim.txt")) !=
                     std::string::npos) {
        ++tally.unapproved_trashed;
        ++tally.put_back;
      }
      for (const auto& entry : fs::directory_iterator(home.path(".Trash"))) fs::remove_all(entry.path());
    }
    return tally;
  }

  void report(const char* mode, const FinderRaceTally& t) {
    std::cout << "[ racer    ] finder, " << mode << ": " << t.attempts << " attempts, " << t.swaps
              << " swaps, " << t.moved << " moved, " << t.unapproved_trashed
              << " unapproved items sent to the Trash, " << t.put_back << " put back, " << t.left_in_trash
              << " left in the Trash, " << t.unreported << " of them unreported, " << t.success_not_moved
              << " success replies for an item not in the Trash\n";
    EXPECT_EQ(t.unreported, 0) << mode;
    EXPECT_EQ(t.success_not_moved, 0) << mode;
    EXPECT_GT(t.unapproved_trashed, 0) << mode << ": the racer never won, so the test proved nothing";
  }

  static int attempts_per_mode() {
    const char* text = std::getenv("VARDLUNE_FINDER_RACE_ATTEMPTS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 100;
  }

  TempTree home{{"Downloads/race/"}, {"Documents/secret/"}, {".Trash/"}};
  TempTree markers;
  std::unique_ptr<TrashMover> mover = make_finder_trash_mover();

  void SetUp() override { home.symlink("../Documents/secret", "Downloads/flip"); }
};

TEST_F(TrashFinderConcurrency, FolderSwappedForALinkWhileFinderWorks) {
  const FinderRaceTally tally = run(Undo::Never, attempts_per_mode());
  report("link left", tally);
  EXPECT_EQ(tally.left_in_trash, 0) << "the link shows where each came from, so each goes back";
}

TEST_F(TrashFinderConcurrency, FolderSwappedAndSwappedBack) {
  report("link undone", run(Undo::AfterTheMove, attempts_per_mode()));
}

}  // namespace
}  // namespace vardlune_lite
