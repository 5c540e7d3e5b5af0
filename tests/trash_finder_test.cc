#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
using testing::StubPath;
using testing::TempTree;
using testing::read_file;
using testing::inode_of;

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
// reported as a failure, never as success.
TEST_F(TrashFinderTest, AStandInThatMovesSomethingElseIsAFailure) {
  struct Row {
    std::string name;
    std::string tail;        // the stand-in's work; $H is the home folder
    std::string reason;      // the failure's description
    std::string item_after;  // where the approved item is afterwards, below the home folder
  };
  const std::string changed = "path changed during the move: ";
  const std::vector<Row> rows = {
      {"moves another file", "mv \"$H/Documents/other.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place", "Downloads/race/victim.txt"},
      {"moves the item elsewhere", "mv \"$H/Downloads/race/victim.txt\" \"$H/Documents/\"",
       changed + "the approved item is not in the Trash", "Documents/victim.txt"},
      {"moves the folder, then the item",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && mv \"$H/Downloads/away/victim.txt\" \"$H/.Trash/\"",
       changed + "its folder is no longer the approved folder; what was moved has been put back",
       "Downloads/away/victim.txt"},
      {"follows a folder swapped for a link",
       "mv \"$H/Downloads/race\" \"$H/Downloads/away\" && ln -s ../Documents/secret \"$H/Downloads/race\" && "
       "mv \"$H/Downloads/race/victim.txt\" \"$H/.Trash/\"",
       "the move reported success but the item is still in place", "Downloads/away/victim.txt"},
  };
  for (const Row& row : rows) {
    TempTree case_home{{"Downloads/race/victim.txt"}, {"Documents/other.txt"}, {"Documents/secret/victim.txt"}};
    case_home.dir(".Trash");
    auto item = approve_trash_path(case_home.root(), case_home.path("Downloads/race/victim.txt"));
    ASSERT_TRUE(item.has_value()) << row.name;
    const ino_t approved = inode_of(item->path);
    FinderStub stub("H='" + case_home.root() + "'\n" + row.tail + " || exit 98\nexit 0");
    const auto moved = move_approved_item(case_home.root(), *item, *mover);
    ASSERT_FALSE(moved.has_value()) << row.name;
    EXPECT_EQ(moved.error(),
              "Error during a `trash` operation: Unknown { description: \"" + row.reason + "\" }")
        << row.name;
    EXPECT_EQ(inode_of(case_home.path(row.item_after)), approved) << row.name;
    EXPECT_EQ(stub.calls().size(), 1u) << row.name;
  }
}

}  // namespace
}  // namespace vardlune_lite
