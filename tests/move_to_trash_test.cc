/*
 * Checks the trash job from the request to its JSON, with real files in a temporary home folder
 * and a fake mover in place of the system Trash. A request is first judged on its token and count;
 * the job then takes the paths one by one, refuses those the cleanup rules do not approve, and
 * hands the others to the mover. The fixture points HOME at the temp tree, so the job treats the
 * tree as the user's home. The mover's record of what it was handed tells a path refused by the
 * job from one the mover failed to move.
 */
#include "cleanup/move_to_trash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/confirmation_token.h"
#include "support/json_shape.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempTree;

constexpr const char* kFree =
    "free cleanup only supports approved personal files and regenerable cache folders";
constexpr const char* kMissing = "path is not available: No such file or directory (os error 2)";

// Plays the Trash inside the temp tree: renames each item it is handed into
// `bin`, or fails for items whose name is `refuse`.
class FakeMover : public TrashMover {
 public:
  // With the default empty `refuse`, no item that has a name is refused.
  FakeMover(std::string bin, std::string refuse = "") : bin_(std::move(bin)), refuse_(std::move(refuse)) {}
  std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
    // Recorded before the refusal check, so a refused item also shows up in `handed` and uses up a
    // number.
    handed.push_back(hand_over.item.path);
    const std::string leaf(hand_over.leaf);
    if (leaf == refuse_) return std::unexpected(std::string("Error during a `trash` operation: refused"));
    TrashLanding landing;
    landing.folder = UniqueFd(::open(bin_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The running number keeps equal names apart in `bin`: setup.dmg handed over first lands as
    // 1-setup.dmg.
    landing.name = std::to_string(handed.size()) + "-" + leaf;
    // The rename goes from the parent's descriptor to the bin's, so neither folder is looked up by
    // path again at this step.
    if (::renameat(hand_over.parent, leaf.c_str(), landing.folder.get(), landing.name.c_str()) != 0) {
      return std::unexpected(std::string("rename failed"));
    }
    return landing;
  }
  std::vector<std::string> handed;

 private:
  std::string bin_;
  std::string refuse_;
};

// Members are built in the order they are declared: the tree must come first because the other two
// take paths from it, and it is destroyed last. The mover opens `bin` only when an item arrives,
// so creating that folder in the constructor body is early enough.
class MoveToTrashTest : public ::testing::Test {
 protected:
  MoveToTrashTest()
      : home{{"Downloads/setup.dmg"}, {"Documents/report.pdf"}, {"Movies/clip.mov"}, {"Desktop/note.txt"}},
        home_env("HOME", home.root()) {
    home.dir("bin");
    home.symlink("../Downloads/setup.dmg", "Desktop/setup-link");
  }

  TempTree home;
  ScopedEnv home_env;
  FakeMover mover{home.path("bin")};
};

// Rows with both a bad token and a bad count, such as an empty token with 5 paths, expect the
// token message, which fixes the order of the two checks. The token must match byte for byte: a
// trailing space, a trailing NUL, a missing last letter or another case all fail.
TEST(TrashRequest, ChecksTheTokenBeforeTheCount) {
  constexpr const char* kToken = "confirmation token is required";
  constexpr const char* kCount = "trash request must contain 1-3 paths";
  const std::string token(kConfirmationToken);
  struct Row {
    std::string confirmation;
    std::size_t count;
    std::optional<std::string> failure;
  };
  const std::vector<Row> rows = {
      {token, 1, std::nullopt},
      {token, 3, std::nullopt},
      {token, 0, kCount},
      {token, 4, kCount},
      {"", 1, kToken},
      {"", 5, kToken},
      {"Move-to-trash", 1, kToken},
      {"move-to-trasH", 4, kToken},
      {token + " ", 1, kToken},
      {token + '\0', 1, kToken},
      {token.substr(0, 12), 1, kToken},
      {"move_to_trash", 1, kToken},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(check_trash_request(row.confirmation, row.count), row.failure)
        << row.confirmation << " " << row.count;
  }
}

TEST(TrashRequest, TokenIsThreeLowerCaseWordsJoinedByHyphens) {
  ASSERT_EQ(kConfirmationToken.size(), 13u);
  std::size_t hyphens = 0;
  for (std::size_t i = 0; i < kConfirmationToken.size(); ++i) {
    const char c = kConfirmationToken[i];
    if (c == '-') {
      ++hyphens;
      // A hyphen may not come first, last or right after another, so the two hyphens counted below
      // leave exactly three non-empty words.
      EXPECT_TRUE(i > 0 && i + 1 < kConfirmationToken.size() && kConfirmationToken[i - 1] != '-') << i;
    } else {
      EXPECT_TRUE(c >= 'a' && c <= 'z') << i;
    }
  }
  EXPECT_EQ(hyphens, 2u);
}

TEST_F(MoveToTrashTest, OneResultPerPathInRequestOrder) {
  const std::vector<std::string> paths = {home.path("Downloads/setup.dmg"), home.path("Documents/report.pdf"),
                                          home.path("Movies/clip.mov")};
  const auto results = move_paths_job(paths, mover);
  ASSERT_TRUE(results.has_value()) << results.error();
  ASSERT_EQ(results->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*results)[i].path, paths[i]) << i;
  EXPECT_TRUE((*results)[0].ok());
  EXPECT_EQ((*results)[1].error, kFree);
  EXPECT_TRUE((*results)[2].ok());
  // The refused report never reaches the mover, and it leaves no gap in the results: they stay
  // matched to the request by index.
  EXPECT_EQ(mover.handed, (std::vector<std::string>{paths[0], paths[2]}));
  EXPECT_FALSE(fs::exists(paths[0]));
  EXPECT_TRUE(fs::exists(paths[1]));
  EXPECT_FALSE(fs::exists(paths[2]));
}

// Each path is checked just before its own move. Were both checked up front, the second would pass
// and be handed over too; instead it reports the missing file and the mover sees one item.
TEST_F(MoveToTrashTest, SamePathTwiceFindsItGoneTheSecondTime) {
  const std::string path = home.path("Downloads/setup.dmg");
  const auto results = move_paths_job({path, path}, mover);
  ASSERT_TRUE(results.has_value());
  ASSERT_EQ(results->size(), 2u);
  EXPECT_TRUE((*results)[0].ok());
  EXPECT_EQ((*results)[1].error, kMissing);
  EXPECT_EQ(mover.handed.size(), 1u);
}

TEST_F(MoveToTrashTest, LinkMovesItsTargetAndKeepsThePathAsSent) {
  const std::string link = home.path("Desktop/setup-link");
  const auto results = move_paths_job({link}, mover);
  ASSERT_TRUE(results.has_value());
  EXPECT_EQ((*results)[0].path, link);
  EXPECT_TRUE((*results)[0].ok());
  // The mover gets the resolved target, while the result above keeps the link's path so the caller
  // can match it to the request.
  EXPECT_EQ(mover.handed, (std::vector<std::string>{home.path("Downloads/setup.dmg")}));
  // The link now dangles. is_symlink looks at the link itself, where fs::exists would follow it
  // and say false.
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(MoveToTrashTest, AFailedMoveDoesNotStopTheOthers) {
  // The refused item comes first, so the second can succeed only if the job goes on after a
  // failure.
  FakeMover refusing(home.path("bin"), "clip.mov");
  const auto results =
      move_paths_job({home.path("Movies/clip.mov"), home.path("Desktop/note.txt")}, refusing);
  ASSERT_TRUE(results.has_value());
  EXPECT_EQ((*results)[0].error, "Error during a `trash` operation: refused");
  EXPECT_TRUE((*results)[1].ok());
  EXPECT_TRUE(fs::exists(home.path("Movies/clip.mov")));
}

TEST_F(MoveToTrashTest, NoHomeFolderMovesNothing) {
  // Without a home folder the call fails as a whole and gives no results per path.
  const auto results = move_paths_job(std::nullopt, {home.path("Downloads/setup.dmg")}, mover);
  ASSERT_FALSE(results.has_value());
  EXPECT_EQ(results.error(), "could not find home directory");
  EXPECT_TRUE(mover.handed.empty());
}

TEST(TrashResultJson, KeysInOrderAndNullErrorWhenMoved) {
  const std::vector<TrashResult> results = {
      {"/Users/ann/Downloads/a \"b\".dmg", std::nullopt, std::nullopt},
      {"/x", "path is outside the current user's home directory", std::nullopt},
      {"/bad-\xff", "e", std::nullopt},
      {"/m", std::nullopt, "the Trash could not be listed"}};
  // `ok` follows from the absence of an error, so the last row is ok although it carries a note.
  // The `note` key appears only when there is one, whereas `error` is written as null. The invalid
  // byte \xff comes out as U+FFFD, which keeps the JSON valid UTF-8.
  EXPECT_EQ(to_json(results),
            "[{\"path\":\"/Users/ann/Downloads/a \\\"b\\\".dmg\",\"ok\":true,\"error\":null},"
            "{\"path\":\"/x\",\"ok\":false,\"error\":\"path is outside the current user's home directory\"},"
            "{\"path\":\"/bad-\xef\xbf\xbd\",\"ok\":false,\"error\":\"e\"},"
            "{\"path\":\"/m\",\"ok\":true,\"error\":null,\"note\":\"the Trash could not be listed\"}]");
  EXPECT_EQ(to_json({}), "[]");
}

// The page reads the results by the keys of tests/fixtures/trash_results.json:
// one moved, one refused.
TEST(TrashResultJson, NamesExactlyTheKeysOfThePagesFixture) {
  const std::vector<TrashResult> results = {{"/Users/ann/Downloads/a.dmg", std::nullopt, std::nullopt},
                                            {"/Users/ann/Documents/b.pdf", "refused", std::nullopt}};
  EXPECT_EQ(testing::json_shape(nlohmann::ordered_json::parse(to_json(results))).dump(2),
            testing::json_shape(testing::read_fixture("trash_results.json")).dump(2));
}

}  // namespace
}  // namespace vardlune_lite
