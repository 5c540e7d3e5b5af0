/*
 * Moves real files through GIO into the Trash of a pinned test home and checks that exactly the
 * approved items went there. The fixture builds a temp tree, points HOME at it and then creates
 * the mover; tests pass paths to move_paths_job, or one approved item straight to the mover. What
 * happened is judged from disk as well as from the replies: inode numbers show whether the same
 * file moved, and the .trashinfo records tie a Trash entry to its old path. The Trash is shared by
 * the tests and not emptied between them, so lookups go by full original path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/gio_trash_home.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::pinned_gio_trash;
using testing::ScopedEnv;
using testing::TempTree;

constexpr const char* kMissing = "path is not available: No such file or directory (os error 2)";

// A missing file reads as an empty string, so a failed move shows up as a content mismatch and not
// as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Uses lstat, so a link reports its own inode and not its target's. A path that cannot be examined
// gives 0.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Names in Trash/files whose .trashinfo records `original` as their old path.
std::vector<std::string> trashed_from(const std::string& original) {
  std::vector<std::string> out;
  const fs::path info = fs::path(pinned_gio_trash()) / "info";
  // The info folder may not exist before the first move, and directory_iterator would throw on it.
  if (!fs::exists(info)) return out;
  for (const auto& entry : fs::directory_iterator(info)) {
    // The newlines on both sides make this a whole-line match: a record for /h/a.bin.old does not
    // count for /h/a.bin. The path is compared as plain text, so test names must need no escaping
    // in the record.
    if (read_file(entry.path()).find("\nPath=" + original + "\n") != std::string::npos) {
      // stem() drops just the last extension: setup.dmg.trashinfo gives setup.dmg, the entry's
      // name in files/.
      out.push_back(entry.path().stem().string());
    }
  }
  return out;
}

// Every path below `root` with its inode: what a test compares to prove that
// nothing but the approved item moved.
std::set<std::pair<std::string, ino_t>> snapshot(const std::string& root) {
  std::set<std::pair<std::string, ino_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.emplace(e.path().string(), inode_of(e.path()));
  return out;
}

class TrashGioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pinned_gio_trash().empty()) << "GLib settled on another home; refusing to move anything";
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(home.root().c_str(), &a), 0);
    // Looks at the parent because the Trash folder itself may not exist yet.
    ASSERT_EQ(::stat(fs::path(pinned_gio_trash()).parent_path().c_str(), &b), 0);
    // The tests recognise a moved file by its inode, which survives a rename but not a copy to
    // another device.
    ASSERT_EQ(a.st_dev, b.st_dev) << "temp folders on different devices";
  }

  // Declaration order matters: home_env reads home.root(), and the mover is built once HOME is
  // set.
  TempTree home{
      {"Downloads/setup.dmg"}, {"Desktop/keep.txt"}, {".npm/_cacache/index"}, {"Documents/report.pdf"}};
  ScopedEnv home_env{"HOME", home.root()};
  std::unique_ptr<TrashMover> mover = make_gio_trash_mover();
};

TEST_F(TrashGioTest, ApprovedItemsLandInTheTrashWithTheirRecord) {
  home.write("Downloads/setup.dmg", "payload");
  const std::string file = home.path("Downloads/setup.dmg");
  const std::string folder = home.path(".npm");
  const ino_t file_inode = inode_of(file);
  auto before = snapshot(home.root());

  // Results come back in request order. The third path exists but is refused, and that must not
  // stop the other two.
  const auto results = move_paths_job({file, folder, home.path("Documents/report.pdf")}, *mover);
  ASSERT_TRUE(results.has_value()) << results.error();
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  EXPECT_TRUE((*results)[1].ok()) << *(*results)[1].error;
  EXPECT_FALSE((*results)[2].ok());

  const auto file_names = trashed_from(file);
  ASSERT_EQ(file_names.size(), 1u);
  const fs::path files = fs::path(pinned_gio_trash()) / "files";
  // The same inode means the file was renamed into the Trash, not copied.
  EXPECT_EQ(inode_of(files / file_names[0]), file_inode);
  EXPECT_EQ(read_file(files / file_names[0]), "payload");
  EXPECT_NE(
      read_file(fs::path(pinned_gio_trash()) / "info" / (file_names[0] + ".trashinfo")).find("DeletionDate="),
      std::string::npos);
  const auto folder_names = trashed_from(folder);
  ASSERT_EQ(folder_names.size(), 1u);
  EXPECT_TRUE(fs::exists(files / folder_names[0] / "_cacache" / "index"));

  // Everything else is where it was.
  std::erase_if(before, [&](const auto& e) { return e.first == file || e.first.starts_with(folder); });
  // Full equality also catches anything new left in the home folder.
  EXPECT_EQ(snapshot(home.root()), before);
}

TEST_F(TrashGioTest, AFailedMoveLosesNothing) {
  home.write("Downloads/setup.dmg", "payload");
  const std::string file = home.path("Downloads/setup.dmg");
  const ino_t inode = inode_of(file);
  // A plain file where the Trash folder belongs makes GIO fail; put the real
  // Trash back whatever happens.
  const std::string trash = pinned_gio_trash();
  const std::string saved = trash + ".saved";
  // On a fresh Trash home there would be nothing to rename aside.
  fs::create_directories(trash);
  ASSERT_EQ(std::rename(trash.c_str(), saved.c_str()), 0);
  // A shared_ptr runs its deleter even for a null pointer, so this also fires when an ASSERT
  // returns early.
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    // The blocker goes first, since a folder cannot be renamed onto a plain file.
    std::rename(trash.c_str(), home.path("blocker").c_str());
    std::rename(saved.c_str(), trash.c_str());
  });
  { std::ofstream(trash) << "not a folder"; }

  const auto results = move_paths_job({file}, *mover);
  ASSERT_TRUE(results.has_value());
  ASSERT_FALSE((*results)[0].ok());
  EXPECT_TRUE((*results)[0].error->starts_with(
      "Error during a `trash` operation: Gio { domain: \"g-io-error-quark\", code: "))
      << *(*results)[0].error;
  EXPECT_EQ(inode_of(file), inode);
  EXPECT_EQ(read_file(file), "payload");
}

TEST_F(TrashGioTest, AnItemThatChangedOrVanishedIsNotMoved) {
  const auto swapped = approve_trash_path(home.root(), home.path("Downloads/setup.dmg"));
  ASSERT_TRUE(swapped.has_value());
  // Created while the approved file still exists, so the two cannot share an inode number.
  home.file("Downloads/other.dmg");
  const ino_t replacement = inode_of(home.path("Downloads/other.dmg"));
  ASSERT_EQ(std::rename(home.path("Downloads/other.dmg").c_str(), swapped->path.c_str()), 0);
  EXPECT_EQ(mover->move_to_trash(*swapped).error(), kPathNowOtherItem);
  EXPECT_EQ(inode_of(swapped->path), replacement);
  EXPECT_TRUE(trashed_from(swapped->path).empty());

  // The middle path vanishes between its validation and its move.
  class Vanishing : public TrashMover {
   public:
    Vanishing(TrashMover& real, std::string victim, std::string aside)
        : real_(real), victim_(std::move(victim)), aside_(std::move(aside)) {}
    std::expected<void, std::string> move_to_trash(const ApprovedItem& item) override {
      // Runs when the job hands the item over, so the real mover meets a path that is already
      // gone.
      if (item.path == victim_) std::rename(victim_.c_str(), aside_.c_str());
      return real_.move_to_trash(item);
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
  EXPECT_EQ((*results)[1].error, kMissing);
  EXPECT_TRUE((*results)[2].ok()) << *(*results)[2].error;
  EXPECT_TRUE(fs::exists(home.path("b-aside.txt")));
}

// Two requests naming the same file at once: exactly one moves it, the other
// fails cleanly, and the file is in the Trash exactly once.
using TrashGioConcurrency = TrashGioTest;
TEST_F(TrashGioConcurrency, SameFileFromTwoRequests) {
  // Each round uses a new name, so records from earlier rounds cannot affect the count.
  for (int round = 0; round < 25; ++round) {
    const std::string name = "Downloads/race-" + std::to_string(round) + ".bin";
    home.write(name, "round " + std::to_string(round));
    const std::string path = home.path(name);
    const ino_t inode = inode_of(path);

    // Holds both threads until the second arrives, so that their requests overlap as much as
    // possible.
    std::latch start(2);
    std::expected<std::vector<TrashResult>, std::string> results[2];
    auto request = [&](int i) {
      start.arrive_and_wait();
      // Each thread writes its own slot, read after both joins; the mover is shared.
      results[i] = move_paths_job({path}, *mover);
    };
    std::thread first(request, 0), second(request, 1);
    first.join();
    second.join();

    int moved = 0;
    for (const auto& r : results) {
      ASSERT_TRUE(r.has_value()) << round;
      ASSERT_EQ(r->size(), 1u) << round;
      if ((*r)[0].ok()) {
        ++moved;
      } else {
        EXPECT_FALSE((*r)[0].error->empty()) << round;
      }
    }
    EXPECT_EQ(moved, 1) << round;
    const auto names = trashed_from(path);
    ASSERT_EQ(names.size(), 1u) << round;
    const fs::path trashed = fs::path(pinned_gio_trash()) / "files" / names[0];
    EXPECT_EQ(inode_of(trashed), inode) << round;
    EXPECT_EQ(read_file(trashed), "round " + std::to_string(round)) << round;
    EXPECT_FALSE(fs::exists(path)) << round;
  }
}

}  // namespace
}  // namespace vardlune_lite
