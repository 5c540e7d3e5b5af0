/*
 * Runs the freedesktop mover against real files in temporary folders and checks what ends up in
 * the Trash, in its records and in the home folder. Most tests pass paths to move_paths_job
 * together with a mover and then compare inodes, contents and .trashinfo text with what they noted
 * beforehand. Some wrap the real mover in a small subclass that disturbs the file system just
 * before or after the real call, which hits the moment between the job's last check and the rename
 * without relying on timing. The last test races two threads over one file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/file_facts.h"
#include "support/temp_tree.h"
#include "support/trash_info.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::inode_of;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempTree;

// Code 2 is ENOENT. The test compares the whole text, so a change of wording in the mover or in
// the job's error format shows up here.
constexpr const char* kVanishedAtTheRename =
    "Error during a `trash` operation: Os { code: 2, description: \"could not move the item into the Trash: "
    "No "
    "such file or directory (os error 2)\" }";

// Names in <trash>/files whose .trashinfo records `original` as their old path.
std::vector<std::string> trashed_from(const std::string& trash, const std::string& original) {
  std::vector<std::string> out;
  const fs::path info = fs::path(trash) / "info";
  // Before the first move there may be no Trash at all, and directory_iterator would throw on a
  // missing folder. No folder counts as no records.
  if (!fs::exists(info)) return out;
  for (const auto& entry : fs::directory_iterator(info)) {
    // The newlines on both sides make this match a whole line, so a record for /x/a.txt.bak is not
    // taken for /x/a.txt. The path is compared unencoded, so this only finds paths that need no
    // percent-encoding.
    if (read_file(entry.path()).find("\nPath=" + original + "\n") != std::string::npos) {
      // stem() drops only the last extension: clash.txt.3.trashinfo gives clash.txt.3, which is
      // the name to look for in files.
      out.push_back(entry.path().stem().string());
    }
  }
  return out;
}

// Every path below `root` with its inode: what a test compares to prove that
// nothing but the approved item moved.
std::set<std::pair<std::string, ino_t>> snapshot(const std::string& root) {
  // A set makes the comparison independent of the order in which the directories are read. The
  // inode is kept with the path so that a file replaced by another of the same name also counts as
  // a change.
  std::set<std::pair<std::string, ino_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.emplace(e.path().string(), inode_of(e.path()));
  return out;
}

// Gives each test its own home and data folders and points HOME and XDG_DATA_HOME at them, so the
// real Trash of whoever runs the tests is not touched. Member order matters: each folder is built
// before the variable that names it, and on the way out the variable is restored before its folder
// goes.
class TrashFreedesktopTest : public ::testing::Test {
 protected:
  std::vector<std::string> trashed_from(const std::string& original) const {
    // The qualified name is needed because this member hides the free function of the same name;
    // unqualified, it would look only at the one-argument member.
    return vardlune_lite::trashed_from(trash, original);
  }

  TempTree home{
      {"Downloads/setup.dmg"}, {"Desktop/keep.txt"}, {".npm/_cacache/index"}, {"Documents/report.pdf"}};
  ScopedEnv home_env{"HOME", home.root()};
  // The Trash beside the home folder, on the same device, so that a snapshot
  // of the home folder shows every other change.
  TempTree data;
  ScopedEnv data_env{"XDG_DATA_HOME", data.root()};
  std::string trash = data.path("Trash");
  std::unique_ptr<TrashMover> mover = make_freedesktop_trash_mover();
};

TEST_F(TrashFreedesktopTest, ApprovedItemsLandInTheTrashWithTheirRecord) {
  home.write("Downloads/setup.dmg", "payload");
  const std::string file = home.path("Downloads/setup.dmg");
  const std::string folder = home.path(".npm");
  const ino_t file_inode = inode_of(file);
  // Taken after the payload is written and before the move, so the only differences allowed later
  // are the ones the move makes.
  auto before = snapshot(home.root());

  // The third path is one the job must refuse. Results come back in the order of the input, and a
  // refusal in one slot leaves the others to succeed.
  const auto results = move_paths_job({file, folder, home.path("Documents/report.pdf")}, *mover);
  ASSERT_TRUE(results.has_value()) << results.error();
  // The error is dereferenced only when the expectation fails, because gtest evaluates the
  // streamed message only then; on success there may be no error to read.
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  EXPECT_TRUE((*results)[1].ok()) << *(*results)[1].error;
  EXPECT_FALSE((*results)[2].ok());

  const auto file_names = trashed_from(file);
  ASSERT_EQ(file_names.size(), 1u);
  const fs::path files = fs::path(trash) / "files";
  // An unchanged inode proves the file was renamed into the Trash and not copied and deleted.
  EXPECT_EQ(inode_of(files / file_names[0]), file_inode);
  EXPECT_EQ(read_file(files / file_names[0]), "payload");
  EXPECT_NE(read_file(fs::path(trash) / "info" / (file_names[0] + ".trashinfo")).find("DeletionDate="),
            std::string::npos);
  const auto folder_names = trashed_from(folder);
  ASSERT_EQ(folder_names.size(), 1u);
  EXPECT_TRUE(fs::exists(files / folder_names[0] / "_cacache" / "index"));

  // Everything else is where it was.
  std::erase_if(before, [&](const auto& e) { return e.first == file || e.first.starts_with(folder); });
  // With the two moved items taken out, the rest must match path by path and inode by inode,
  // including the refused report.pdf.
  EXPECT_EQ(snapshot(home.root()), before);
}

TEST_F(TrashFreedesktopTest, AFailedMoveLosesNothing) {
  home.write("Downloads/setup.dmg", "payload");
  const std::string file = home.path("Downloads/setup.dmg");
  const ino_t inode = inode_of(file);
  // A plain file where the Trash folder belongs makes the move fail; put the
  // real Trash back whatever happens.
  const std::string saved = trash + ".saved";
  fs::create_directories(trash);
  ASSERT_EQ(std::rename(trash.c_str(), saved.c_str()), 0);
  // A shared_ptr calls its deleter even when it holds null, which makes it a scope guard here. It
  // also runs when an ASSERT below returns early from the test.
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    // The plain file has to leave first, since a folder cannot be renamed onto a file.
    std::rename(trash.c_str(), home.path("blocker").c_str());
    std::rename(saved.c_str(), trash.c_str());
  });
  { std::ofstream(trash) << "not a folder"; }

  const auto results = move_paths_job({file}, *mover);
  ASSERT_TRUE(results.has_value());
  ASSERT_FALSE((*results)[0].ok());
  // Code 20 is ENOTDIR, the result of opening a plain file as a folder. Only the start is
  // compared, because the system's own message follows.
  EXPECT_TRUE((*results)[0].error->starts_with(
      "Error during a `trash` operation: Os { code: 20, description: \"could not open the home Trash: "))
      << *(*results)[0].error;
  EXPECT_EQ(inode_of(file), inode);
  EXPECT_EQ(read_file(file), "payload");
}

TEST_F(TrashFreedesktopTest, RecordsNamesAndFoldersFollowTheTrashRules) {
  struct Row {
    std::string name;
    std::string encoded;  // how the name appears in Path=
  };
  // Letters, digits and . ~ _ - stay as they are, and other bytes become % and two hex digits. A
  // literal %25 in a name therefore turns into %2525, the two UTF-8 bytes c3 af become %C3%AF, and
  // a newline becomes %0A, which keeps the record's path on one line.
  const std::vector<Row> rows = {
      {"plain.txt", "plain.txt"},
      {"with space %25 & #.txt", "with%20space%20%2525%20%26%20%23.txt"},
      {"F\xc3\xafilm~_-.mov", "F%C3%AFilm~_-.mov"},
      {"new\nline?.txt", "new%0Aline%3F.txt"},
  };
  for (const Row& row : rows) {
    home.file("Downloads/" + row.name);
    const std::string path = home.path("Downloads/" + row.name);
    const auto results = move_paths_job({path}, *mover);
    ASSERT_TRUE(results.has_value()) << row.name;
    ASSERT_TRUE((*results)[0].ok()) << row.name << ": " << *(*results)[0].error;
    const std::string text = read_file(fs::path(trash) / "info" / (row.name + ".trashinfo"));
    // home.root() is put in unencoded, so this holds as long as the temporary folder's path has no
    // characters that need encoding.
    EXPECT_EQ(testing::whole_trash_info_path(text), home.root() + "/Downloads/" + row.encoded)
        << row.name << ": " << text;
    // Only the Path= value is encoded; the item itself keeps its raw name in files.
    EXPECT_TRUE(fs::exists(fs::path(trash) / "files" / row.name)) << row.name;
  }
  for (const char* folder : {"", "/files", "/info"}) {
    struct stat st {};
    ASSERT_EQ(::stat((trash + folder).c_str(), &st), 0) << folder;
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits, so exactly 0700 is required: access for the owner alone.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }

  // A name whose record exists is taken; so is one whose item is there
  // without a record.  The next free name is used for both.
  home.file("Desktop/clash.txt");
  // clash.txt is taken by a record without an item and clash.txt.2 by an item without a record, so
  // the first name free on both sides is clash.txt.3.
  data.write("Trash/info/clash.txt.trashinfo", "taken");
  data.file("Trash/files/clash.txt.2");
  const auto clash = move_paths_job({home.path("Desktop/clash.txt")}, *mover);
  ASSERT_TRUE(clash.has_value() && (*clash)[0].ok());
  EXPECT_EQ(trashed_from(home.path("Desktop/clash.txt")), std::vector<std::string>{"clash.txt.3"});
  EXPECT_EQ(read_file(fs::path(trash) / "info" / "clash.txt.trashinfo"), "taken");
  // Trying clash.txt.2 must not leave a record behind, or it would describe an item that this move
  // did not put there.
  EXPECT_FALSE(fs::exists(fs::path(trash) / "info" / "clash.txt.2.trashinfo"));
}

TEST_F(TrashFreedesktopTest, WithoutAnAbsoluteDataFolderTheTrashIsBelowTheHome) {
  for (const char* data_home : {"", "relative/data"}) {
    // The mover was built in the fixture with another value set, so this passes only if the
    // variable is read at the time of the move. The fixture's value returns at the end of each
    // round.
    ScopedEnv data_env_now("XDG_DATA_HOME", data_home);
    home.file("Desktop/a.txt");
    const auto results = move_paths_job({home.path("Desktop/a.txt")}, *mover);
    ASSERT_TRUE(results.has_value() && (*results)[0].ok()) << data_home;
    EXPECT_TRUE(fs::exists(home.path(".local/share/Trash/files/a.txt"))) << data_home;
    // Without this, a.txt from the first round would still be in the Trash and satisfy the check
    // in the second.
    fs::remove_all(home.path(".local"));
  }
}

// What the held folder cannot stop: the item's name swapped inside that
// folder between the last check and the rename.  The move job finds it out
// and puts back what was moved.  The folder itself moved meanwhile is no
// such case: the approved item left it for the Trash, recorded under the
// path that was approved.
TEST_F(TrashFreedesktopTest, WhatWasMovedInsteadIsPutBack) {
  struct Row {
    std::string name;
    std::function<void(int parent, const std::string& leaf)> meddle;
    std::string where_the_item_is;  // relative to the home folder, after the move
    std::string reason;
  };
  // The order of the rows matters: the first expects files and info to be empty afterwards, while
  // the second leaves its item in the Trash.
  const std::vector<Row> rows = {
      {"name swapped",
       [&](int parent, const std::string& leaf) {
         // The approved file stays in the folder under another name and a stranger takes its
         // place, so the real mover picks up the wrong file by name.
         ASSERT_EQ(::renameat(parent, leaf.c_str(), parent, "aside.dmg"), 0);
         home.write("Downloads/sub/" + leaf, "not approved");
       },
       "Downloads/sub/aside.dmg", "the approved item is not in the Trash"},
      {"folder moved",
       [&](int, const std::string&) {
         // The parent descriptor still refers to the folder after its rename, so the leaf can be
         // found through it although the approved path no longer exists.
         ASSERT_EQ(std::rename(home.path("Downloads/sub").c_str(), home.path("Downloads/moved").c_str()), 0);
       },
       "", ""},
  };
  // Runs the row's meddling and then hands the same request to the real mover. It keeps references
  // only, so the mover and the row must outlive it.
  class Meddling : public TrashMover {
   public:
    Meddling(TrashMover& real, const Row& row) : real_(real), row_(row) {}
    std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
      row_.meddle(hand_over.parent, std::string(hand_over.leaf));
      return real_.move_to_trash(hand_over);
    }

   private:
    TrashMover& real_;
    const Row& row_;
  };
  for (const Row& row : rows) {
    home.write("Downloads/sub/item.dmg", "approved");
    const std::string path = home.path("Downloads/sub/item.dmg");
    const ino_t approved = inode_of(path);
    Meddling meddling(*mover, row);
    const auto results = move_paths_job({path}, meddling);
    ASSERT_TRUE(results.has_value()) << row.name;
    // An empty reason marks a row where the move is expected to succeed.
    if (row.reason.empty()) {
      EXPECT_TRUE((*results)[0].ok()) << row.name << ": " << *(*results)[0].error;
      const auto names = trashed_from(path);
      ASSERT_EQ(names.size(), 1u) << row.name;
      EXPECT_EQ(inode_of(fs::path(trash) / "files" / names[0]), approved) << row.name;
      fs::remove_all(home.path("Downloads/moved"));
      continue;
    }
    EXPECT_EQ((*results)[0].error,
              "Error during a `trash` operation: Unknown { description: \"path changed "
              "during the move: " +
                  row.reason + "; what was moved has been put back\" }")
        << row.name;
    EXPECT_EQ(inode_of(home.path(row.where_the_item_is)), approved) << row.name;
    if (row.name == "name swapped") {
      // The stranger must be back under the name it was taken from, with its own content.
      EXPECT_EQ(read_file(path), "not approved") << row.name;
    }
    // Putting the item back must also withdraw its record, so neither folder may keep anything.
    EXPECT_TRUE(fs::is_empty(fs::path(trash) / "files")) << row.name;
    EXPECT_TRUE(fs::is_empty(fs::path(trash) / "info")) << row.name;
    fs::remove_all(home.path("Downloads/sub"));
    fs::remove_all(home.path("Downloads/moved"));
  }
}

// Another process that makes a name for the moved file in its folder again
// (a hard link) while it goes to the Trash does not undo the move: the
// approved name is in the Trash with its record, so the reply says moved.
TEST_F(TrashFreedesktopTest, ALinkMadeBackInItsFolderDoesNotUndoTheMove) {
  class Relinking : public TrashMover {
   public:
    explicit Relinking(TrashMover& real) : real_(real) {}
    std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
      auto landing = real_.move_to_trash(hand_over);
      if (landing) {
        // The landing gives an open folder and a name in it, so the link is made from the trashed
        // file itself back to its old parent and leaf.
        EXPECT_EQ(::linkat(landing->folder.get(), landing->name.c_str(), hand_over.parent,
                           std::string(hand_over.leaf).c_str(), 0),
                  0);
      }
      return landing;
    }

   private:
    TrashMover& real_;
  };
  const std::string path = home.path("Downloads/setup.dmg");
  const ino_t approved = inode_of(path);
  Relinking relinking(*mover);
  const auto results = move_paths_job({path}, relinking);
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  const auto names = trashed_from(path);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(inode_of(fs::path(trash) / "files" / names[0]), approved);
  // Both names now lead to the same inode, so a path that exists again is not in itself proof of a
  // failed move.
  EXPECT_EQ(inode_of(path), approved);
}

TEST_F(TrashFreedesktopTest, AnItemThatChangedOrVanishedIsNotMoved) {
  // Approval and move are called separately here so that the swap can happen between them. The
  // rename replaces the file in one step: the path still exists, but with another inode.
  const auto swapped = approve_trash_path(home.root(), home.path("Downloads/setup.dmg"));
  ASSERT_TRUE(swapped.has_value());
  home.file("Downloads/other.dmg");
  const ino_t replacement = inode_of(home.path("Downloads/other.dmg"));
  ASSERT_EQ(std::rename(home.path("Downloads/other.dmg").c_str(), swapped->path.c_str()), 0);
  EXPECT_EQ(move_approved_item(home.root(), *swapped, *mover).error(), kPathNowOtherItem);
  EXPECT_EQ(inode_of(swapped->path), replacement);
  EXPECT_TRUE(trashed_from(swapped->path).empty());

  // The middle item vanishes between the job's last check and the rename.
  class Vanishing : public TrashMover {
   public:
    Vanishing(TrashMover& real, std::string victim, std::string aside)
        : real_(real), victim_(std::move(victim)), aside_(std::move(aside)) {}
    std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
      // Only the victim is moved aside; the items before and after it reach the real mover
      // undisturbed, which shows that one failure does not stop the job.
      if (hand_over.item.path == victim_) std::rename(victim_.c_str(), aside_.c_str());
      return real_.move_to_trash(hand_over);
    }

   private:
    TrashMover& real_;
    std::string victim_, aside_;
  };
  home.file("Desktop/a.txt");
  home.file("Desktop/b.txt");
  Vanishing vanishing(*mover, home.path("Desktop/b.txt"), home.path("b-aside.txt"));
  const auto results = move_paths_job(
      {home.path("Desktop/a.txt"), home.path("Desktop/b.txt"), home.path("Desktop/keep.txt")}, vanishing);
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  EXPECT_EQ((*results)[1].error, kVanishedAtTheRename);
  EXPECT_TRUE((*results)[2].ok()) << *(*results)[2].error;
  EXPECT_TRUE(fs::exists(home.path("b-aside.txt")));
  EXPECT_TRUE(trashed_from(home.path("Desktop/b.txt")).empty()) << "a record without its item";
}

// Two requests naming the same file at once: exactly one moves it, the other
// fails cleanly, and the file is in the Trash exactly once.
using TrashFreedesktopConcurrency = TrashFreedesktopTest;
// The alias gives this test a suite name of its own with the same fixture, so it can be selected
// separately.
TEST_F(TrashFreedesktopConcurrency, SameFileFromTwoRequests) {
  for (int round = 0; round < 25; ++round) {
    const std::string name = "Downloads/race-" + std::to_string(round) + ".bin";
    home.write(name, "round " + std::to_string(round));
    const std::string path = home.path(name);
    const ino_t inode = inode_of(path);

    // Holds both threads until each is ready, so that the two jobs overlap as much as possible. A
    // latch cannot be reused, hence a new one for each round.
    std::latch start(2);
    std::expected<std::vector<TrashResult>, std::string> results[2];
    auto request = [&](int i) {
      start.arrive_and_wait();
      // Each thread writes only its own slot, and the slots are read after both joins, so no lock
      // is needed. The mover is shared and must cope with two calls at once.
      results[i] = move_paths_job({path}, *mover);
    };
    std::thread first(request, 0), second(request, 1);
    first.join();
    second.join();

    int moved = 0;
    for (const auto& r : results) {
      ASSERT_TRUE(r.has_value()) << round;
      // A default-made result holds an empty vector, so the size check also catches a slot that
      // was never filled.
      ASSERT_EQ(r->size(), 1u) << round;
      if ((*r)[0].ok()) {
        ++moved;
      } else {
        EXPECT_FALSE((*r)[0].error->empty()) << round;
      }
    }
    EXPECT_EQ(moved, 1) << round;
    const auto names = trashed_from(path);
    // A single record shows that the losing request withdrew any it had made.
    ASSERT_EQ(names.size(), 1u) << round;
    const fs::path trashed = fs::path(trash) / "files" / names[0];
    EXPECT_EQ(inode_of(trashed), inode) << round;
    EXPECT_EQ(read_file(trashed), "round " + std::to_string(round)) << round;
    EXPECT_FALSE(fs::exists(path)) << round;
  }
}

}  // namespace
}  // namespace vardlune_lite
