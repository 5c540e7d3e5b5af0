#include "rules/storage_buckets.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/directory_rules.h"
#include "rules/name_rules.h"

namespace vardlune_lite {
namespace {

// A project folder is known in three places that must agree: the name rules
// measure it whole, the bucket rule makes it a bucket of its own wherever it
// sits, and the page has words for it (its parity test reads the same list).
// Besides them the name rules measure only the media libraries, which stay
// in their top-level folder's bucket.
TEST(StorageBuckets, ProjectFoldersAreMeasuredWholeAndBucketsOfTheirOwn) {
  const std::set<std::string_view> media = {"Music Library.musiclibrary", "Photos Library.photoslibrary"};
  std::set<std::string_view> measured;
  for (const NameRule& rule : kNameRules) {
    if (rule.action == DirectoryAction::Measure && !media.contains(rule.name)) measured.insert(rule.name);
  }
  std::set<std::string_view> bucketed(std::begin(kProjectFolderNames), std::end(kProjectFolderNames));
  bucketed.insert(kNodeModules);
  EXPECT_EQ(measured, bucketed) << "a project folder in one list only";
  for (const std::string_view name : bucketed) {
    const std::vector<std::string> parts = {"code", "app", std::string(name)};
    EXPECT_EQ(directory_action(name, parts), DirectoryAction::Measure) << name;
    const std::string folder = "/Users/ann/code/app/" + std::string(name);
    EXPECT_EQ(storage_bucket_path("/Users/ann", folder + "/x/y"), folder) << name;
  }
  for (const std::string_view name : media) {
    EXPECT_EQ(storage_bucket_path("/Users/ann", "/Users/ann/Music/" + std::string(name) + "/x"),
              "/Users/ann/Music");
  }
}

TEST(StorageBuckets, TableOfPaths) {
  const struct {
    const char* path;
    const char* bucket;
  } rows[] = {
      {"/Users/ann/Documents/Reports/q1.pdf", "/Users/ann/Documents"},
      {"/Users/ann/notes.txt", "/Users/ann/notes.txt"},
      {"/Users/ann/src/app/node_modules/react/index.js", "/Users/ann/src/app/node_modules"},
      {"/Users/ann/Library/Application Support/Code/node_modules/x",
       "/Users/ann/Library/Application Support/Code/node_modules"},
      {"/Users/ann/Library/Caches/com.example.app/data/blob", "/Users/ann/Library/Caches/com.example.app"},
      {"/Users/ann/Library/Caches/loose.db", "/Users/ann/Library/Caches/loose.db"},
      {"/Users/ann/Library/Logs", "/Users/ann/Library"},
      {"/Users/ann/Library/Messages/Attachments", "/Users/ann/Library"},
      {"/Users/ann/Library/Developer/Xcode/DerivedData", "/Users/ann/Library/Developer/Xcode/DerivedData"},
      {"/Users/ann/Library/Developer/Xcode/Old Caches", "/Users/ann/Library"},
      {"/Users/ann/Library/Application Support/Cursor/User/settings.json",
       "/Users/ann/Library/Application Support/Cursor"},
      {"/Users/ann/Library/Application Support/MobileSync/Backup",
       "/Users/ann/Library/Application Support/MobileSync/Backup"},
      {"/Users/ann/.gradle/caches", "/Users/ann/.gradle/caches"},
      {"/Users/ann/.npm/anonymous-cli-metrics.json", "/Users/ann/.npm"},
      {"/Users/ann/.gemini/settings.json", "/Users/ann/.gemini"},
      {"/Users/ann/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data/f_0001",
       "/Users/ann/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data"},
      {"/Users/ann/.bun/install", "/Users/ann/.bun"},
      {"/Users/ann/code/build/.git", "/Users/ann/code/build/.git"},
      {"/Users/ann/code/.git/build", "/Users/ann/code/.git"},
      {"/Users/ann/code/app/target/debug/x", "/Users/ann/code/app/target"},
      {"/Users/ann/Pictures/Photos Library.photoslibrary", "/Users/ann/Pictures"},
      {"/tmp/x", "/tmp/x"},
      {"/Users/ann", "/Users/ann"},
      {"/Users/ann/", "/Users/ann/"},
  };
  for (const auto& row : rows) EXPECT_EQ(storage_bucket_path("/Users/ann", row.path), row.bucket) << row.path;
}

// A component that is not valid UTF-8 keeps its place (as U+FFFD), so the
// bucket names the real folder rather than a parent or a sibling.
TEST(StorageBuckets, InvalidUtf8ComponentKeepsItsPlace) {
  EXPECT_EQ(storage_bucket_path("/Users/ann", "/Users/ann/\xFF/node_modules/x"),
            "/Users/ann/\xEF\xBF\xBD/node_modules");
  EXPECT_EQ(storage_bucket_path("/Users/ann",
                                "/Users/ann/\xFF"
                                "dir/file"),
            "/Users/ann/\xEF\xBF\xBD"
            "dir");
}

}  // namespace
}  // namespace vardlune_lite
