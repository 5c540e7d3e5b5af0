// Items on another device than the home Trash go to the top-directory Trash
// of their own volume, or nowhere.  The volume is a tmpfs mounted inside a
// temp folder, in a user and mount namespace of a child copy of this test
// program (`unshare -rm`), so nothing outside the temp folders is touched and
// the mount disappears with the child.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "platform/process.h"
#include "support/file_facts.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempTree;
using testing::read_file;
using testing::inode_of;

// Set only in the child: the temp folder it works in.
constexpr const char* kInsideVariable = "VARDLUNE_TEST_NAMESPACE_ROOT";

TEST(TrashOtherDevice, MovesWithinItsOwnVolume) {
  // No shell: unshare runs this program again, which runs only the test below.
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  ASSERT_GT(n, 0);
  self.resize(static_cast<std::size_t>(n));
  const auto probe = run_captured("unshare", {"-rm", "true"});
  if (!probe || !probe->status.success()) GTEST_SKIP() << "user and mount namespaces are not available here";

  TempTree root;
  ScopedEnv inside(kInsideVariable, root.root());
  const auto child =
      run_captured("unshare", {"-rm", self, "--gtest_filter=TrashOtherDeviceInNamespace.*",
                                           "--gtest_also_run_disabled_tests", "--gtest_color=no"});
  ASSERT_TRUE(child.has_value()) << child.error().text();
  EXPECT_TRUE(child->status.success()) << child->out << child->err;
  EXPECT_NE(child->out.find("[  PASSED  ] 1 test."), std::string::npos) << child->out << child->err;
}

// Disabled in ordinary runs: only the child started above runs it.
TEST(TrashOtherDeviceInNamespace, DISABLED_TopDirectoryTrashOrNothing) {
  const char* root_text = std::getenv(kInsideVariable);
  if (root_text == nullptr) GTEST_SKIP() << "runs only inside the namespace of TrashOtherDevice.MovesWithinItsOwnVolume";
  const std::string root = root_text;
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
      {"shared .Trash without the sticky bit", [](const std::string& top) { fs::create_directory(top + "/.Trash"); },
       ".Trash-" + uid},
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
      EXPECT_EQ((*results)[0].error,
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
    EXPECT_NE(read_file(trash + "/info/photo.jpg.trashinfo").find("\nPath=sub/photo.jpg\n"), std::string::npos)
        << row.name;
    struct stat st {};
    ASSERT_EQ(::stat(trash.c_str(), &st), 0) << row.name;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << row.name;
  }
}

}  // namespace
}  // namespace vardlune_lite
