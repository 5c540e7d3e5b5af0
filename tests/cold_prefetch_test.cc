#include "scan/cold_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::TempTree;

// The folders the readers asked about, from every reader's copy of the filter.
struct Asked {
  std::mutex mutex;
  std::vector<std::string> paths;
};

PrefetchOptions options_asking(const std::shared_ptr<Asked>& asked, const std::string& root) {
  PrefetchOptions options;
  options.readers = 4;
  options.entry = [asked, root](std::string_view path, std::uint64_t) {
    const std::string relative(path.substr(root.size() + 1));
    {
      const std::lock_guard lock(asked->mutex);
      asked->paths.push_back(relative);
    }
    if (relative == "b") return PrefetchEntry::Leave;
    if (relative == "whole") return PrefetchEntry::ReadWhole;
    return PrefetchEntry::Read;
  };
  return options;
}

// The suite runs under ThreadSanitizer too: readers share the queue.
TEST(ColdPrefetchConcurrency, ReadsTheAdmittedFoldersAndNothingElse) {
  TempTree outside({{"o1/o2/"}});
  TempTree tree({{"a/x/"}, {"a/f", 10}, {"b/inner/"}, {"whole/deep/deeper/"}, {"whole/file", 1}});
  tree.symlink(outside.root(), "link");
  tree.symlink(outside.root() + "/o1", "a/x/link");
  auto asked = std::make_shared<Asked>();
  ColdPrefetch prefetch(tree.root(), options_asking(asked, tree.root()));
  EXPECT_EQ(prefetch.folders_read(), 0u);  // nothing before start()
  prefetch.start();
  EXPECT_GT(prefetch.readers(), 0u);
  prefetch.wait();
  // The start, a, a/x, and whole with everything below it, never asked about.
  EXPECT_EQ(prefetch.folders_read(), 6u);
  std::ranges::sort(asked->paths);
  EXPECT_EQ(asked->paths, (std::vector<std::string>{"a", "a/x", "b", "whole"}));
}

TEST(ColdPrefetchConcurrency, StaysWithinItsDepthAndDescriptors) {
  TempTree tree({{"c1/c2/c3/c4/c5/"}, {"w1/"}, {"w2/"}});
  const struct {
    std::uint64_t max_depth;
    std::size_t descriptors;
    std::uint64_t read;
  } rows[] = {
      {UINT64_MAX, 32, 8},  // everything
      {3, 32, 5},           // depths 0 to 2: the start, c1, c2, w1, w2
      {1, 32, 1},           // the start only
      {UINT64_MAX, 1, 1},   // the start keeps its one descriptor while its subfolders wait
      {UINT64_MAX, 0, 0},
  };
  for (const auto& row : rows) {
    PrefetchOptions options;
    options.max_depth = row.max_depth;
    options.descriptors = row.descriptors;
    ColdPrefetch prefetch(tree.root(), options);
    prefetch.start();
    prefetch.wait();
    EXPECT_EQ(prefetch.folders_read(), row.read) << row.max_depth << "/" << row.descriptors;
  }
}

TEST(ColdPrefetchConcurrency, ReadsAWideTreeAndStopsEarlyWhenAsked) {
  TempTree tree;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j) {
      std::string path = "d";
      path += std::to_string(i);
      path += "/e";
      path += std::to_string(j);
      tree.file(path + "/f");
    }
  }
  {
    ColdPrefetch prefetch(tree.root(), PrefetchOptions{});
    prefetch.start();
    prefetch.start();  // once only
    prefetch.wait();
    EXPECT_EQ(prefetch.folders_read(), 1u + 20u + 200u);
  }
  ColdPrefetch stopped(tree.root(), PrefetchOptions{});
  stopped.start();
  stopped.stop();
  EXPECT_LE(stopped.folders_read(), 221u);
  stopped.start();  // stopped for good
  stopped.wait();
  ColdPrefetch missing(tree.path("gone"), PrefetchOptions{});
  missing.start();
  missing.wait();
  EXPECT_EQ(missing.folders_read(), 0u);
}

// The readers never list what the walk cannot reach before its entry limit:
// ten folders of five files each, read by one reader so the order is fixed.
TEST(ColdPrefetchConcurrency, StaysWithinTheEntriesTheWalkHasLeft) {
  TempTree tree;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 5; ++j) tree.file("d" + std::to_string(i) + "/f" + std::to_string(j));
  }
  const struct {
    std::uint64_t max_entries;
    std::uint64_t read;
  } rows[] = {
      {UINT64_MAX, 11}, {100, 11},  // 1 + 10 + 50 entries: all within
      {20, 3},                      // the start (11 entries so far), then two folders of five
      {11, 1},                      // the tenth folder is the last entry: counted, never entered
      {1, 0},                       // the start alone: never listed for the walk's entries
  };
  for (const auto& row : rows) {
    PrefetchOptions options;
    options.readers = 1;
    options.max_entries = row.max_entries;
    options.entry = [](std::string_view, std::uint64_t) { return PrefetchEntry::Read; };
    ColdPrefetch prefetch(tree.root(), options);
    prefetch.start();
    prefetch.wait();
    EXPECT_EQ(prefetch.folders_read(), row.read) << row.max_entries;
  }
}

}  // namespace
}  // namespace vardlune_lite
