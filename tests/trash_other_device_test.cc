// Items on another device than the home Trash go to the top-directory Trash
// of their own volume, or nowhere.  The volume is a tmpfs mounted inside a
// temp folder, in a user and mount namespace of a child copy of this test
// program (`unshare -rm`), so nothing outside the temp folders is touched and
// the mount disappears with the child.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/file_facts.h"
#include "support/namespace_child.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::inode_of;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempTree;

TEST(TrashOtherDevice, MovesWithinItsOwnVolume) {
  TempTree root;
  const auto child = testing::run_in_namespace({"-rm"}, "TrashOtherDeviceInNamespace.*", root.root());
  if (!child.available) GTEST_SKIP() << "user and mount namespaces are not available here";
  EXPECT_TRUE(child.passed) << child.output;
}

// Disabled in ordinary runs: only the child started above runs it.
TEST(TrashOtherDeviceInNamespace, DISABLED_TopDirectoryTrashOrNothing) {
  const auto inside = testing::namespace_root();
  if (!inside) GTEST_SKIP() << "runs only inside the namespace of TrashOtherDevice.MovesWithinItsOwnVolume";
  const std::string root = *inside;
  const std::string home = root + "/home";
  const std::string uid = std::to_string(::getuid());
  fs::create_directories(home + "/Desktop");
  fs::create_directories(root + "/data");
  ScopedEnv home_env("HOME", home);
  ScopedEnv data_env("XDG_DATA_HOME", root + "/data");
  const auto mover = make_platform_trash_mover();

  struct Row {
    std::string name;
    std::function<void(const std::string& top)> prepare;
    std::optional<std::string> trash;  // below the volume's top folder; nothing: the move must fail
  };
  const auto sticky_folder = [](const std::string& path) {
    fs::create_directory(path);
    ASSERT_EQ(::chmod(path.c_str(), 01777), 0);
  };
  const std::vector<Row> rows = {
      {"no Trash yet", [](const std::string&) {}, ".Trash-" + uid},
      {"shared .Trash with the sticky bit", [&](const std::string& top) { sticky_folder(top + "/.Trash"); },
       ".Trash/" + uid},
      {"shared .Trash without the sticky bit",
       [](const std::string& top) { fs::create_directory(top + "/.Trash"); }, ".Trash-" + uid},
      {"shared .Trash is a link",
       [&](const std::string& top) {
         sticky_folder(top + "/elsewhere");
         fs::create_directory_symlink("elsewhere", top + "/.Trash");
       },
       ".Trash-" + uid},
      {"no usable Trash",
       [&](const std::string& top) { std::ofstream(top + "/.Trash-" + uid) << "a file, not a folder"; },
       std::nullopt},
  };
  int volume = 0;
  for (const Row& row : rows) {
    const std::string top = home + "/Desktop/stick-" + std::to_string(++volume);
    fs::create_directory(top);
    ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=1m"), 0) << row.name;
    row.prepare(top);
    fs::create_directories(top + "/sub");
    std::ofstream(top + "/sub/photo.jpg") << "pixels";
    const std::string item = top + "/sub/photo.jpg";
    const ino_t inode = inode_of(item);

    const auto results = move_paths_job(home, {item}, *mover);
    ASSERT_TRUE(results.has_value()) << row.name;
    EXPECT_FALSE(fs::exists(root + "/data/Trash/files/photo.jpg")) << row.name;
    if (!row.trash) {
      EXPECT_EQ(
          (*results)[0].error,
          "Error during a `trash` operation: Unknown { description: \"the item is on another device than the "
          "home Trash, and that device has no Trash folder that can be used; nothing was moved\" }")
          << row.name;
      EXPECT_EQ(inode_of(item), inode) << row.name;
      continue;
    }
    ASSERT_TRUE((*results)[0].ok()) << row.name << ": " << *(*results)[0].error;
    const std::string trash = top + "/" + *row.trash;
    EXPECT_EQ(inode_of(trash + "/files/photo.jpg"), inode) << row.name;
    // Path= is relative to the volume's top folder.
    EXPECT_NE(read_file(trash + "/info/photo.jpg.trashinfo").find("\nPath=sub/photo.jpg\n"),
              std::string::npos)
        << row.name;
    struct stat st {};
    ASSERT_EQ(::stat(trash.c_str(), &st), 0) << row.name;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << row.name;
  }
}

// A top-directory Trash is used only when it, its files/ and its info/ are
// real folders of the user's own: the shared .Trash/$uid falls through to
// .Trash-$uid, and when neither passes nothing is moved.  Folders of another
// account can be made only by root, so as root the child runs in a mount
// namespace alone (`unshare -m`), and otherwise `unshare -rm` without the
// rows that need another account.
TEST(TrashOtherDevice, UsesOnlyATrashOfTheUsersOwn) {
  TempTree root;
  const std::string unshare_flags = ::geteuid() == 0 ? "-m" : "-rm";
  const auto child =
      testing::run_in_namespace({unshare_flags}, "TrashOtherDeviceOwnInNamespace.*", root.root());
  if (!child.available) GTEST_SKIP() << "mount namespaces are not available here";
  EXPECT_TRUE(child.passed) << child.output;
}

// Disabled in ordinary runs: only the child started above runs it.
TEST(TrashOtherDeviceOwnInNamespace, DISABLED_RefusesTrashFoldersNotTheUsersOwn) {
  const auto inside = testing::namespace_root();
  if (!inside)
    GTEST_SKIP() << "runs only inside the namespace of TrashOtherDevice.UsesOnlyATrashOfTheUsersOwn";
  const std::string root = *inside;
  const std::string home = root + "/home";
  const std::string uid = std::to_string(::getuid());
  fs::create_directories(home + "/Desktop");
  fs::create_directories(root + "/data");
  ScopedEnv home_env("HOME", home);
  ScopedEnv data_env("XDG_DATA_HOME", root + "/data");
  const auto mover = make_platform_trash_mover();
  constexpr uid_t kOtherAccount = 4242;

  const auto folder = [](const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  };
  const auto not_own = [](const std::string& path) {
    return ::chown(path.c_str(), kOtherAccount, kOtherAccount) == 0;
  };
  struct Row {
    std::string name;
    // Builds the Trash folders below `top`; false when this system cannot.
    std::function<bool(const std::string& top)> prepare;
    std::optional<std::string> trash;  // below the volume's top folder; nothing: the move must fail
  };
  const std::vector<Row> rows = {
      {"shared Trash's files/ of another account",
       [&](const std::string& top) {
         folder(top + "/.Trash", 01777);
         folder(top + "/.Trash/" + uid + "/files", 0700);
         return not_own(top + "/.Trash/" + uid + "/files");
       },
       ".Trash-" + uid},
      {"shared Trash's info/ is a link",
       [&](const std::string& top) {
         folder(top + "/.Trash", 01777);
         folder(top + "/.Trash/" + uid + "/files", 0700);
         folder(top + "/elsewhere", 0700);
         fs::create_directory_symlink("../../elsewhere", top + "/.Trash/" + uid + "/info");
         return true;
       },
       ".Trash-" + uid},
      {"own Trash's info/ of another account",
       [&](const std::string& top) {
         folder(top + "/.Trash-" + uid + "/info", 0700);
         return not_own(top + "/.Trash-" + uid + "/info");
       },
       std::nullopt},
      {"own Trash's files/ is a link",
       [&](const std::string& top) {
         folder(top + "/.Trash-" + uid, 0700);
         folder(top + "/elsewhere", 0700);
         fs::create_directory_symlink("../elsewhere", top + "/.Trash-" + uid + "/files");
         return true;
       },
       std::nullopt},
      {"own Trash's info/ is a file",
       [&](const std::string& top) {
         folder(top + "/.Trash-" + uid, 0700);
         std::ofstream(top + "/.Trash-" + uid + "/info") << "not a folder";
         return true;
       },
       std::nullopt},
      {"own Trash of another account",
       [&](const std::string& top) {
         folder(top + "/.Trash-" + uid, 0700);
         return not_own(top + "/.Trash-" + uid);
       },
       std::nullopt},
  };
  int volume = 0;
  for (const Row& row : rows) {
    const std::string top = home + "/Desktop/stick-" + std::to_string(++volume);
    fs::create_directory(top);
    ASSERT_EQ(::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=1m"), 0) << row.name;
    if (!row.prepare(top)) {
      std::cout << "[ skipped  ] " << row.name << ": no other account can own a folder here\n";
      continue;
    }
    fs::create_directories(top + "/sub");
    std::ofstream(top + "/sub/photo.jpg") << "pixels";
    const std::string item = top + "/sub/photo.jpg";
    const ino_t inode = inode_of(item);

    const auto results = move_paths_job(home, {item}, *mover);
    ASSERT_TRUE(results.has_value()) << row.name;
    if (fs::exists(top + "/elsewhere")) {
      EXPECT_TRUE(fs::is_empty(top + "/elsewhere")) << row.name;
    }
    if (!row.trash) {
      EXPECT_EQ(
          (*results)[0].error,
          "Error during a `trash` operation: Unknown { description: \"the item is on another device than the "
          "home Trash, and that device has no Trash folder that can be used; nothing was moved\" }")
          << row.name;
      EXPECT_EQ(inode_of(item), inode) << row.name;
      continue;
    }
    ASSERT_TRUE((*results)[0].ok()) << row.name << ": " << *(*results)[0].error;
    EXPECT_EQ(inode_of(top + "/" + *row.trash + "/files/photo.jpg"), inode) << row.name;
    EXPECT_NE(read_file(top + "/" + *row.trash + "/info/photo.jpg.trashinfo").find("\nPath=sub/photo.jpg\n"),
              std::string::npos)
        << row.name;
  }
}

}  // namespace
}  // namespace vardlune_lite
