#include "rules/home_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "base/locations.h"
#include "rules/cache_rules.h"
#include "rules/directory_rules.h"
#include "rules/name_rules.h"
#include "rules/storage_buckets.h"

namespace vardlune_lite {
namespace {

using enum DirectoryAction;

constexpr std::string_view kHome = "/Users/ann";

// A row's path as the walk would meet it, kAnyName taken by a name that every
// name test passes.
Components walked_path(const HomeFolder& row) {
  Components parts;
  for (const std::string_view name : row.parts()) {
    parts.emplace_back(name == kAnyName ? "com.example.cachedsimulator" : name);
  }
  return parts;
}

std::string text(const Components& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// The walk reaches the folder when it goes into every folder on the way and
// does not leave the folder itself out.
::testing::AssertionResult walk_reaches(const Components& parts) {
  for (std::size_t n = 1; n <= parts.size(); ++n) {
    const std::span<const std::string> upto(parts.data(), n);
    const DirectoryAction action = directory_action(parts[n - 1], upto);
    if (n < parts.size() ? action != Descend : action == Skip) {
      return ::testing::AssertionFailure()
             << "the walk stops at " << text(Components(upto.begin(), upto.end()));
    }
  }
  return ::testing::AssertionSuccess();
}

// What a folder is reported under, and what a file anywhere below it is.
::testing::AssertionResult is_own_bucket(const Components& parts) {
  const std::string path = home_join_parts(kHome, parts, parts.size());
  for (const std::string& counted : {path, path + "/sub/file.bin"}) {
    const std::string bucket = storage_bucket_path(kHome, counted);
    if (bucket != path) return ::testing::AssertionFailure() << counted << " is bucketed under " << bucket;
  }
  return ::testing::AssertionSuccess();
}

// A folder that may be moved must be one the scan can show, and shown as the
// very item that would be moved, not as part of a larger bucket.
TEST(HomeLayout, ApprovedCacheFoldersAreReachedAndBucketedAsApproved) {
  int approved = 0;
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kApprovedCache)) continue;
    ++approved;
    const Components parts = walked_path(row);
    EXPECT_TRUE(is_approved_cache_folder(parts)) << text(parts);
    EXPECT_TRUE(walk_reaches(parts)) << text(parts);
    EXPECT_TRUE(is_own_bucket(parts)) << text(parts);
  }
  EXPECT_GT(approved, 0);
}

// Every name a name rule knows, in the place of each approved kAnyName: an
// approved folder the walk does not reach is one whose name the walk leaves
// out everywhere, the one exception home_layout.h states; a measured name
// is still reached.
TEST(HomeLayout, OnlyNamesTheWalkAlwaysLeavesOutAreApprovedUnreached) {
  int probed = 0;
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kApprovedCache) || !row.ends_in_any_name()) continue;
    for (const NameRule& rule : kNameRules) {
      Components parts = walked_path(row);
      parts.back() = rule.name;
      if (!is_approved_cache_folder(parts)) continue;
      ++probed;
      EXPECT_EQ(static_cast<bool>(walk_reaches(parts)), rule.action != Skip) << text(parts);
    }
  }
  EXPECT_GT(probed, 0);
}

TEST(HomeLayout, EveryBucketFolderIsReached) {
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kBucket)) continue;
    const Components parts = walked_path(row);
    EXPECT_TRUE(walk_reaches(parts)) << text(parts);
    EXPECT_TRUE(is_own_bucket(parts)) << text(parts);
  }
}

// The scan ranks the files of these folders as closed buckets without asking
// the bucket rule; the rule must agree for every name a file can have.
TEST(HomeLayout, OwnBucketFoldersAgreeWithTheBucketRule) {
  const struct {
    const char* folder;
    bool own;
  } rows[] = {
      {"", true},
      {"Library/Caches", true},
      {"Library", false},
      {"Library/Caches/com.example.app", false},
      {"Documents", false},
      {".cache", false},
      {".cache/go-build", false},
      {"Library/Application Support/Code", false},
  };
  for (const auto& row : rows) {
    const std::string folder =
        row.folder[0] == '\0' ? std::string(kHome) : std::string(kHome) + "/" + row.folder;
    const Components parts = relative_parts(kHome, folder);
    ASSERT_EQ(files_are_own_buckets(parts), row.own) << row.folder;
    if (!row.own) continue;
    for (const char* name : {"loose.db", "node_modules", "Library", "Caches", "build", ".git", "go-build"}) {
      const std::string file = folder + "/" + name;
      EXPECT_EQ(storage_bucket_path(kHome, file), file);
    }
  }
}

}  // namespace
}  // namespace vardlune_lite
