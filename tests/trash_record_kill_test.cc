// A process killed in the middle of a move leaves every put-back record in
// the Trash whole or absent: a forked child moves files to the Trash one
// after another and is killed (SIGKILL) either the moment a new entry shows
// up in the Trash's info folder (inotify) or a random pause after its first.  Every
// .trashinfo left behind must be a record a Trash client can read.
//
// VARDLUNE_KILL_ATTEMPTS sets the number of kills per mode (default 60).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/file_facts.h"
#include "support/namespace_child.h"
#include "support/racer.h"
#include "support/temp_tree.h"
#include "support/trash_info.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempTree;

enum class KillAt { NewEntry, RandomPause };

int kills_per_mode() { return testing::attempts_from_env("VARDLUNE_KILL_ATTEMPTS", 60); }

class TrashRecordKill : public ::testing::Test {
 protected:
  void SetUp() override {
    home.dir("Downloads");
    data.dir("Trash/files");
    data.dir("Trash/info");
  }

  // The child: moves fresh files until it is killed, and at most for a few
  // seconds, so that it can never outlive a test that failed to kill it.
  // It leaves through _exit: the temp folders belong to the parent.
  [[noreturn]] void move_until_killed(int round) const {
    const auto mover = make_freedesktop_trash_mover();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      const std::string name = "Downloads/f-" + std::to_string(round) + "-" + std::to_string(i) + ".bin";
      home.file(name);
      (void)move_paths_job(home.root(), {home.path(name)}, *mover);
    }
    ::_exit(0);
  }

  // One child, killed as `when` says.  False when no kill was needed (the
  // child had ended on its own).
  bool kill_one(KillAt when, int round, std::minstd_rand& random) const {
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watch) ::inotify_add_watch(watch.get(), data.path("Trash/info").c_str(), IN_CREATE | IN_MOVED_TO);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) move_until_killed(round);
    // The random pause starts once the child is moving (its first entry
    // showed up), so that a slow start, as under a sanitizer, cannot use it up.
    pollfd event{watch.get(), POLLIN, 0};
    ::poll(&event, 1, 3000);
    if (when == KillAt::RandomPause) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    const bool killed = ::kill(child, SIGKILL) == 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    return killed && WIFSIGNALED(status);
  }

  void run(KillAt when, const char* mode, int rounds = kills_per_mode()) const {
    std::minstd_rand random(std::random_device{}());
    int kills = 0;
    for (int round = 0; round < rounds; ++round) kills += kill_one(when, round, random) ? 1 : 0;

    int records = 0, broken = 0, other_files = 0;
    std::string a_broken_one;
    for (const auto& entry : fs::directory_iterator(data.path("Trash/info"))) {
      if (entry.path().extension() != ".trashinfo") {
        ++other_files;
        continue;
      }
      ++records;
      const std::string text = read_file(entry.path());
      const auto path = testing::whole_trash_info_path(text);
      if (!path || !path->starts_with('/')) {
        ++broken;
        a_broken_one = entry.path().filename().string() + ": \"" + text + "\"";
      }
    }
    std::cout << "[ kills    ] " << mode << ": " << kills << " kills, " << records << " records, " << broken
              << " not whole, " << other_files << " other files left in info/\n";
    EXPECT_EQ(broken, 0) << a_broken_one;
    EXPECT_GT(kills, 0) << mode << ": no child was killed, so the test proved nothing";
    EXPECT_GT(records, 0) << mode << ": no record was written, so the test proved nothing";
  }

  // Temp record files in the Trash's info folder.
  int temp_records() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(data.path("Trash/info"))) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".record-") && name.ends_with(".part")) ++n;
    }
    return n;
  }

  TempTree home;
  TempTree data;  // the Trash, beside the home folder
  ScopedEnv home_env{"HOME", home.root()};
  ScopedEnv data_env{"XDG_DATA_HOME", data.root()};
};

TEST_F(TrashRecordKill, KilledWhenARecordAppears) { run(KillAt::NewEntry, "on a new entry"); }

// Where a file made without a name cannot be named (no O_TMPFILE, or no
// /proc to name it through), a record is written under a temp name first,
// and a kill can leave that temp file.  The next move removes those of
// processes that have ended, and nothing else.  /proc is covered in a
// child's mount namespace, which the child alone sees.
TEST(TrashRecordsWithoutProcNaming, TempFilesOfEndedMovesAreRemoved) {
  TempTree root;
  const auto child = testing::run_in_namespace({"-rm"}, "TrashRecordsWithoutProc.*", root.root(), 2);
  if (!child.available) GTEST_SKIP() << "user and mount namespaces are not available here";
  EXPECT_TRUE(child.passed) << child.output;
}

// Only the child started above runs these.
using TrashRecordsWithoutProc = TrashRecordKill;

bool cover_proc() {
  return testing::namespace_root().has_value() && ::mount("tmpfs", "/proc", "tmpfs", 0, "size=64k") == 0;
}

TEST_F(TrashRecordsWithoutProc, DISABLED_OnlyTempFilesOfEndedProcessesGo) {
  // A process that has ended, whose id is therefore free.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  if (!cover_proc()) GTEST_SKIP() << "runs only inside TrashRecordsWithoutProcNaming";
  const std::string dead = std::to_string(ended);
  struct Row {
    std::string name;
    bool removed;
  };
  const std::vector<Row> files = {
      {".record-" + dead + "-0-1700000000.part", true},
      {".record-" + dead + "-17-1700000001.part", true},
      {".record-" + std::to_string(::getpid()) + "-0-1.part", false},  // a live move's
      {".record-1-0-1.part", false},                                   // a live process's
      {".record-" + dead + "-0.part", false},
      {".record-" + dead + "-x-1.part", false},
      {"x.record-" + dead + "-0-1.part", false},
      {".record-" + dead + "-0-1.part.trashinfo", false},
  };
  const std::string info = data.path("Trash/info");
  for (const Row& row : files) std::ofstream(info + "/" + row.name) << "[Trash Info]\n";
  const std::string folder = ".record-" + dead + "-1-1.part", link = ".record-" + dead + "-2-1.part";
  fs::create_directory(info + "/" + folder);
  fs::create_symlink("elsewhere", info + "/" + link);

  home.file("Downloads/a.bin");
  const auto mover = make_freedesktop_trash_mover();
  const auto results = move_paths_job(home.root(), {home.path("Downloads/a.bin")}, *mover);
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  EXPECT_TRUE(fs::exists(info + "/a.bin.trashinfo"));
  for (const Row& row : files) EXPECT_EQ(fs::exists(info + "/" + row.name), !row.removed) << row.name;
  EXPECT_TRUE(fs::is_directory(info + "/" + folder));
  EXPECT_TRUE(fs::is_symlink(info + "/" + link));
}

TEST_F(TrashRecordsWithoutProc, DISABLED_KilledMovesLeaveNoTempFileBehindTheNext) {
  if (!cover_proc()) GTEST_SKIP() << "runs only inside TrashRecordsWithoutProcNaming";
  run(KillAt::NewEntry, "without /proc, on a new entry",
      testing::attempts_from_env("VARDLUNE_KILL_ATTEMPTS", 20));
  const int left_by_kills = temp_records();
  home.file("Downloads/after.bin");
  const auto mover = make_freedesktop_trash_mover();
  const auto results = move_paths_job(home.root(), {home.path("Downloads/after.bin")}, *mover);
  ASSERT_TRUE(results.has_value());
  EXPECT_TRUE((*results)[0].ok()) << *(*results)[0].error;
  std::cout << "[ kills    ] without /proc: " << left_by_kills << " temp records left by the kills, "
            << temp_records() << " after the next move\n";
  EXPECT_EQ(temp_records(), 0);
}

TEST_F(TrashRecordKill, KilledAtRandom) { run(KillAt::RandomPause, "at random"); }

}  // namespace
}  // namespace vardlune_lite
