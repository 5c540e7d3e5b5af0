// A racer against the real move: while a request moves
// ~/Downloads/race/victim.txt, another thread swaps the folder race with a
// link to ~/Documents/secret (renameat2 RENAME_EXCHANGE), either the moment a
// put-back record appears in the Trash's info folder (inotify) or blindly,
// over and over.  The move must never take the secret file, and must never
// say it moved an item that is still in place.
//
// VARDLUNE_RACE_ATTEMPTS sets the attempts per mode (default 150).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "base/unique_fd.h"
#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "support/file_facts.h"
#include "support/racer.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::inode_of;
using testing::ScopedEnv;
using testing::TempTree;

enum class Trigger { Inotify, Blind };

struct Tally {
  int attempts = 0;
  int moved = 0;              // success replies
  int flips = 0;              // exchanges the racer made
  int unapproved_moved = 0;   // the secret file left its place
  int success_not_moved = 0;  // a success reply while the approved item is not in the Trash
};

int attempts_per_mode() { return testing::attempts_from_env("VARDLUNE_RACE_ATTEMPTS", 150); }

class TrashRaceConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    home.dir("Downloads/race");
    home.dir("Documents/secret");
    home.symlink("../Documents/secret", "Downloads/flip");
    data.dir("Trash/files");
    data.dir("Trash/info");
  }

  bool swap() const { return testing::exchange_paths(race, flip); }

  // The racer's body: swaps until `done`, on every new record or blindly
  // with short random pauses.
  void race_until(Trigger trigger, const std::atomic<bool>& done, int& flips) const {
    std::minstd_rand random(std::random_device{}());
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (trigger == Trigger::Inotify)
      ::inotify_add_watch(watch.get(), data.path("Trash/info").c_str(), IN_CREATE);
    while (!done.load()) {
      if (trigger == Trigger::Inotify) {
        pollfd event{watch.get(), POLLIN, 0};
        if (::poll(&event, 1, 1) <= 0) continue;
        char events[4096];
        while (::read(watch.get(), events, sizeof events) > 0) {
        }
      } else {
        testing::busy_pause(random, 40);
      }
      if (swap()) ++flips;
    }
  }

  Tally run(Trigger trigger, int attempts) {
    Tally tally;
    const auto mover = make_platform_trash_mover();
    for (int i = 0; i < attempts; ++i) {
      home.write("Downloads/race/victim.txt", "approved " + std::to_string(i));
      home.write("Documents/secret/victim.txt", "secret " + std::to_string(i));
      const ino_t approved = inode_of(race + "/victim.txt");
      const ino_t secret = inode_of(home.path("Documents/secret/victim.txt"));

      int flips = 0;
      testing::Racer racer([&](const std::atomic<bool>& done) { race_until(trigger, done, flips); });
      const auto results = move_paths_job(home.root(), {race + "/victim.txt"}, *mover);
      racer.stop();
      tally.flips += flips;
      if (fs::is_symlink(race)) swap();
      ++tally.attempts;

      bool in_trash = false;
      for (const auto& entry : fs::directory_iterator(data.path("Trash/files")))
        in_trash = in_trash || inode_of(entry.path()) == approved;
      if (inode_of(home.path("Documents/secret/victim.txt")) != secret) ++tally.unapproved_moved;
      if (results && (*results)[0].ok()) {
        ++tally.moved;
        if (!in_trash || inode_of(race + "/victim.txt") == approved) ++tally.success_not_moved;
      }
      for (const char* folder : {"Trash/files", "Trash/info"}) {
        for (const auto& entry : fs::directory_iterator(data.path(folder))) fs::remove_all(entry.path());
      }
    }
    return tally;
  }

  void report(const char* mode, const Tally& t) {
    std::cout << "[ racer    ] " << mode << ": " << t.attempts << " attempts, " << t.flips << " swaps, "
              << t.moved << " moved, " << t.unapproved_moved << " unapproved items moved, "
              << t.success_not_moved << " success replies for an item not in the Trash\n";
    EXPECT_EQ(t.unapproved_moved, 0) << mode;
    EXPECT_EQ(t.success_not_moved, 0) << mode;
    EXPECT_GT(t.flips, 0) << mode << ": the racer never swapped, so the test proved nothing";
  }

  TempTree home;
  TempTree data;  // the Trash, beside the home folder on the same device
  ScopedEnv home_env{"HOME", home.root()};
  ScopedEnv data_env{"XDG_DATA_HOME", data.root()};
  std::string race = home.path("Downloads/race");
  std::string flip = home.path("Downloads/flip");
};

// Another racer renames the item's folder back and forth while requests
// move the item.  The held folder keeps its identity under any name, so a
// move that got past its checks ends with the approved item in the Trash,
// recorded under its approved path, and says so: every failure is a refusal
// before anything moved.
TEST_F(TrashRaceConcurrency, FolderRenamedDuringMoves) {
  const std::string renamed = home.path("Downloads/race-renamed");
  const auto mover = make_platform_trash_mover();
  int attempts = 0, moved = 0, refused = 0, renames = 0, false_failures = 0, success_not_moved = 0,
      misrecorded = 0;
  std::string a_false_failure;
  std::minstd_rand random(std::random_device{}());
  for (int i = 0; i < attempts_per_mode(); ++i) {
    home.write("Downloads/race/victim.txt", "approved " + std::to_string(i));
    const ino_t approved = inode_of(race + "/victim.txt");
    testing::Racer racer([&](const std::atomic<bool>& done) {
      bool away = false;
      while (!done.load()) {
        testing::busy_pause(random, 40);
        const bool ok = away ? std::rename(renamed.c_str(), race.c_str()) == 0
                             : std::rename(race.c_str(), renamed.c_str()) == 0;
        if (ok) {
          away = !away;
          ++renames;
        }
      }
      if (away) std::rename(renamed.c_str(), race.c_str());
    });
    const auto results = move_paths_job(home.root(), {race + "/victim.txt"}, *mover);
    racer.stop();
    ++attempts;

    std::string trashed_as;
    for (const auto& entry : fs::directory_iterator(data.path("Trash/files")))
      if (inode_of(entry.path()) == approved) trashed_as = entry.path().filename().string();
    ASSERT_TRUE(results.has_value());
    const TrashResult& result = (*results)[0];
    if (result.ok()) {
      ++moved;
      if (trashed_as.empty()) {
        ++success_not_moved;
      } else if (testing::read_file(data.path("Trash/info/" + trashed_as + ".trashinfo"))
                     .find("\nPath=" + race + "/victim.txt\n") == std::string::npos) {
        ++misrecorded;
      }
    } else if (!result.error->starts_with("Error during a `trash` operation: ")) {
      ++refused;  // by the checks, before anything moved
    } else {
      ++false_failures;
      a_false_failure = *result.error;
    }
    for (const char* folder : {"Trash/files", "Trash/info"}) {
      for (const auto& entry : fs::directory_iterator(data.path(folder))) fs::remove_all(entry.path());
    }
    fs::remove(race + "/victim.txt");
  }
  std::cout << "[ racer    ] renames: " << attempts << " attempts, " << renames << " renames, " << moved
            << " moved, " << refused << " refused before the move, " << false_failures
            << " failures after the move, " << success_not_moved
            << " success replies for an item not in the Trash, " << misrecorded
            << " records without the approved path\n";
  EXPECT_EQ(false_failures, 0) << a_false_failure;
  EXPECT_EQ(success_not_moved, 0);
  EXPECT_EQ(misrecorded, 0);
  EXPECT_GT(moved, 0) << "nothing was moved, so the test proved nothing";
  EXPECT_GT(renames, 0) << "the racer never renamed, so the test proved nothing";
}

TEST_F(TrashRaceConcurrency, FolderSwappedWhenTheRecordAppears) {
  report("inotify", run(Trigger::Inotify, attempts_per_mode()));
}

TEST_F(TrashRaceConcurrency, FolderSwappedBlindly) {
  report("blind", run(Trigger::Blind, attempts_per_mode()));
}

}  // namespace
}  // namespace vardlune_lite
