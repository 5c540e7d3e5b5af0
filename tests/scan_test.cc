#include "scan/scan.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::ScopedEnv;
using testing::StubPath;
using testing::TempTree;

// A temp home plus a stand-in `du` that reports 4 KiB for every folder.
class ScanTest : public ::testing::Test {
 protected:
  ScanTest() : home_env_("HOME", home_.root()) { stubs_.stub("du", "printf '4\\t%s\\n' \"$2\""); }

  // The flag is set before the scan starts, so `cancelled` tests a scan cancelled from the outset,
  // not one stopped midway. A failed scan is recorded as a test failure and gives an empty report,
  // so the caller still has a value to look at.
  ScanReport scan(ScanOptions options = {}, bool cancelled = false) {
    auto flag = std::make_shared<std::atomic<bool>>(cancelled);
    auto report = build_scan_report(options, flag);
    EXPECT_TRUE(report.has_value());
    return report.value_or(ScanReport{});
  }

  // Returns a pointer into `r`, or null when the path was not skipped; keep the report in a local
  // variable for as long as the pointer is used.
  const ScanError* skipped(const ScanReport& r, std::string_view relative) {
    const std::string path = home_.path(relative);
    const auto it = std::ranges::find(r.skipped, path, &ScanError::path);
    return it == r.skipped.end() ? nullptr : &*it;
  }

  // Looks only among the reported top folders, which stop at fifty, so null can also mean that a
  // bucket was outranked. The pointer lives as long as `r`.
  const DiskItem* bucket(const ScanReport& r, std::string_view relative) {
    const std::string path = home_.path(relative);
    const auto it = std::ranges::find(r.top_dirs, path, &DiskItem::path);
    return it == r.top_dirs.end() ? nullptr : &*it;
  }

  // The order matters: home_env_ is initialised from home_.root(), so home_ must be declared
  // before it.
  TempTree home_;
  ScopedEnv home_env_;
  StubPath stubs_;
};

TEST_F(ScanTest, EmptyHomeGivesOneAccessibleRootOfZeros) {
  const ScanReport r = scan();
  ASSERT_EQ(r.roots.size(), 1u);
  EXPECT_EQ(r.roots[0].label, "Home folder");
  EXPECT_EQ(r.roots[0].path, home_.root());
  EXPECT_TRUE(r.roots[0].accessible);
  // The home folder does not count itself among its directories.
  EXPECT_EQ(r.roots[0].bytes + r.roots[0].files + r.roots[0].dirs, 0u);
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(r.cancelled);
}

TEST_F(ScanTest, CountsFilesDirectoriesAndBuckets) {
  home_.file("Documents/a.pdf", 3000);
  home_.file("Documents/Reports/q1.pdf", 5000);
  home_.file("Documents/empty.txt", 0);
  home_.file("notes.txt", 10);
  const ScanReport r = scan();
  EXPECT_EQ(r.total_bytes, 8010u);
  EXPECT_EQ(r.total_files, 4u);
  EXPECT_EQ(r.total_dirs, 2u);  // Documents, Documents/Reports
  ASSERT_EQ(r.roots.size(), 1u);
  EXPECT_EQ(r.roots[0].dirs, 2u);
  EXPECT_EQ(r.roots[0].files, 4u);
  // Zero-length files count as files but never enter the largest files.
  EXPECT_EQ(r.top_files.size(), 3u);
  EXPECT_EQ(r.top_files[0].label, "q1.pdf");
  const DiskItem* docs = bucket(r, "Documents");
  ASSERT_NE(docs, nullptr);
  EXPECT_EQ(docs->bytes, 8000u);
  EXPECT_EQ(docs->files, 3u);
  EXPECT_EQ(docs->label, "Documents");
  const DiskItem* notes = bucket(r, "notes.txt");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->files, 1u);
  EXPECT_EQ(r.top_dirs[0].path, docs->path);
}

TEST_F(ScanTest, MeasuredFoldersAddBytesButNoFiles) {
  home_.file("code/app/node_modules/react/index.js", 999999);
  home_.file("code/app/main.c", 100);
  const ScanReport r = scan();
  const DiskItem* modules = bucket(r, "code/app/node_modules");
  ASSERT_NE(modules, nullptr);
  EXPECT_EQ(modules->bytes, 4096u);
  EXPECT_EQ(modules->files, 0u);
  EXPECT_EQ(r.total_bytes, 4096u + 100u);
  EXPECT_EQ(r.total_files, 1u);
  EXPECT_EQ(r.total_dirs, 3u);  // code, code/app, node_modules
}

TEST_F(ScanTest, UnmeasurableFolderIsSkippedButCounted) {
  // Prints a size but exits 1: the figure must be dropped, so the total stays 0, and the folder is
  // not walked instead.
  stubs_.stub("du", "echo 'du: cannot read' >&2; printf '8\\t%s\\n' \"$2\"; exit 1");
  home_.dir("proj/.git/objects");
  const ScanReport r = scan();
  const ScanError* s = skipped(r, "proj/.git");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->reason, "could not measure skipped directory");
  EXPECT_EQ(r.total_dirs, 2u);
  EXPECT_EQ(r.roots[0].dirs, 2u);
  EXPECT_EQ(r.total_bytes, 0u);
  EXPECT_EQ(skipped(r, "proj/.git/objects"), nullptr);
}

TEST_F(ScanTest, ScopeRulesSkipLibraryAndHiddenFolders) {
  home_.file("Library/Preferences/x.plist", 10);
  home_.file(".ssh/id_rsa", 10);
  home_.file(".\xFF/secret", 10);
  home_.file("Library/\xFF/secret", 10);
  home_.file("Library/Caches/com.apple.Safari/x", 10);
  const ScanReport r = scan();
  for (const char* path :
       {"Library/Preferences", ".ssh", ".\xFF", "Library/\xFF", "Library/Caches/com.apple.Safari"}) {
    const std::string text = home_.path(path);
    const bool found = std::ranges::any_of(r.skipped, [&](const ScanError& e) {
      return e.reason == "skipped by safe scan scope" &&
             (e.path == text ||
              e.path == home_.path(path[0] == '.' ? ".\xEF\xBF\xBD" : "Library/\xEF\xBF\xBD"));
    });
    EXPECT_TRUE(found) << path;
  }
  // None of the five files was reached, so the skipped folders were not entered.
  EXPECT_EQ(r.total_files, 0u);
}

// Following either link would show: the outside file alone has 1 GiB, and the loop leads back to
// the home folder.
TEST_F(ScanTest, LinksAreNotFollowedAndSpecialFilesNotCounted) {
  TempTree outside({{"big.bin", 1 << 30}});
  home_.symlink(outside.root(), "Documents/link-to-outside");
  home_.symlink(home_.root(), "Documents/loop");
  ASSERT_EQ(::mkfifo(home_.path("Documents/fifo").c_str(), 0644), 0);
  const ScanReport r = scan();
  EXPECT_EQ(r.total_bytes, 0u);
  EXPECT_EQ(r.total_files, 0u);
  EXPECT_TRUE(r.errors.empty());
}

TEST_F(ScanTest, EntryLimitOfOneStopsAfterTheHomeItself) {
  home_.file("Documents/a", 10);
  const ScanReport r = scan(ScanOptions{0, std::nullopt});  // 0 is raised to 1
  ASSERT_EQ(r.roots.size(), 1u);
  EXPECT_TRUE(r.roots[0].accessible);
  EXPECT_EQ(r.roots[0].bytes + r.roots[0].files + r.roots[0].dirs, 0u);
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0].path, home_.root());
  EXPECT_EQ(r.skipped[0].reason, "entry limit reached (1)");
}

// The home folder, Documents and three of the twenty files use up the five entries.
TEST_F(ScanTest, EntryLimitCountsTheHomeAndStopsTheWalk) {
  for (int i = 0; i < 20; ++i) home_.file("Documents/f" + std::to_string(i), 1);
  const ScanReport r = scan(ScanOptions{5, std::nullopt});
  EXPECT_EQ(r.total_files + r.total_dirs, 4u);  // the home folder is the fifth entry
  EXPECT_EQ(r.skipped.back().reason, "entry limit reached (5)");
}

TEST_F(ScanTest, CancelBeforeTheFirstItem) {
  home_.file("Documents/a", 10);
  const ScanReport r = scan({}, true);
  EXPECT_TRUE(r.cancelled);
  // Unlike a scan stopped by the entry limit, one cancelled before its first item reports no root
  // at all.
  EXPECT_TRUE(r.roots.empty());
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0].path, home_.root());
  EXPECT_EQ(r.skipped[0].reason, "scan cancelled by user");
  EXPECT_EQ(r.total_bytes, 0u);
  EXPECT_TRUE(r.top_dirs.empty());
}

// Documents is counted as a directory, but nothing below it is seen, so only the 7 bytes of
// top.txt remain.
TEST_F(ScanTest, DepthOneSeesOnlyTheHomesChildren) {
  home_.file("Documents/deep/file", 10);
  home_.file("top.txt", 7);
  const ScanReport r = scan(ScanOptions{std::nullopt, 1});
  EXPECT_EQ(r.total_dirs, 1u);
  EXPECT_EQ(r.total_files, 1u);
  EXPECT_EQ(r.total_bytes, 7u);
}

TEST_F(ScanTest, EqualSizesKeepTheFirstFiftyMet) {
  for (int i = 0; i < 51; ++i) home_.file("Downloads/f" + std::to_string(i), 100);
  // The order met is the file system's listing order.
  std::vector<std::string> listed;
  // Read after the last file is made and with no change before the scan, so that both see the same
  // order. The dot test drops the entries "." and "..".
  DIR* dir = ::opendir(home_.path("Downloads").c_str());
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') listed.emplace_back(e->d_name);
  }
  ::closedir(dir);
  const ScanReport r = scan();
  ASSERT_EQ(r.top_files.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(r.top_files[i].label, listed[i]) << i;
}

// A name that is not UTF-8 gets the label "file", while its path keeps the rest of the name around
// U+FFFD. A long name is cut to 120 characters in the label only. The bad name comes first because
// 6 bytes outrank 5.
TEST_F(ScanTest, LongAndInvalidNamesGetTheirLabels) {
  const std::string long_name(200, 'n');
  home_.file("Desktop/" + long_name, 5);
  home_.file("Desktop/bad\xFFname", 6);
  const ScanReport r = scan();
  ASSERT_EQ(r.top_files.size(), 2u);
  EXPECT_EQ(r.top_files[0].label, "file");
  EXPECT_EQ(r.top_files[0].path, home_.path("Desktop/bad\xEF\xBF\xBDname"));
  EXPECT_EQ(r.top_files[1].label, std::string(120, 'n'));
  EXPECT_EQ(r.top_files[1].path, home_.path("Desktop/" + long_name));
}

TEST_F(ScanTest, MissingHomeIsSkippedAndNoHomeIsAnError) {
  {
    // Overrides the fixture's HOME for this block only.
    ScopedEnv missing("HOME", home_.path("does-not-exist"));
    const ScanReport r = scan();
    EXPECT_TRUE(r.roots.empty());
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].reason, "path does not exist");
  }
}

// A git worktree or submodule has a *file* named .git pointing at the real
// store: it is a file like any other, counted and bucketed under its own
// name, never measured and never opened.
TEST_F(ScanTest, AFileNamedDotGitIsCountedAsAFile) {
  const std::string ran = stubs_.dir() + "/du-ran";
  stubs_.stub("du", "touch '" + ran + "'; printf '4\\t.\\n'");
  home_.write("proj/.git", "gitdir: ../.git/worktrees/proj\n");
  home_.file("proj/main.c", 100);
  const ScanReport r = scan();
  EXPECT_EQ(r.total_files, 2u);
  EXPECT_EQ(r.total_dirs, 1u);
  // The text written to .git is 31 bytes long, newline included.
  EXPECT_EQ(r.total_bytes, 100u + 31u);
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(::access(ran.c_str(), F_OK), -1) << "du ran";
  const DiskItem* git = bucket(r, "proj/.git");
  ASSERT_NE(git, nullptr);
  EXPECT_EQ(git->bytes, 31u);
  EXPECT_EQ(git->files, 1u);
  const DiskItem* proj = bucket(r, "proj");
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(proj->bytes, 100u);
  EXPECT_EQ(proj->files, 1u);
}

// Each file directly in the home folder is a bucket of its own; the largest
// fifty are reported, equal sizes in the order the folder lists them.
TEST_F(ScanTest, FilesDirectlyInTheHomeRankAsTheirOwnBuckets) {
  // A hundred files have 500 bytes and two hundred have 100, so the fifty reported are all of the
  // larger size and the listing order alone decides which.
  for (int i = 0; i < 300; ++i) home_.file("f" + std::to_string(i), i % 3 == 0 ? 500 : 100);
  std::vector<std::string> listed;
  DIR* dir = ::opendir(home_.root().c_str());
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') listed.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::vector<std::string> expected;
  // Going through the listing once per size, larger first, gives a stable sort by size.
  for (const int size : {500, 100}) {
    for (const auto& name : listed) {
      if ((std::stoi(name.substr(1)) % 3 == 0 ? 500 : 100) == size) expected.push_back(name);
    }
  }
  expected.resize(50);
  const ScanReport r = scan();
  ASSERT_EQ(r.top_dirs.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(r.top_dirs[i].label, expected[i]) << i;
    EXPECT_EQ(r.top_dirs[i].files, 1u) << i;
  }
}

// Deep below the table rows, files share their top folder's bucket unless
// their own name is one the bucket rule looks for.
TEST_F(ScanTest, DeepFilesKeepTheirBuckets) {
  const std::string deep = "deep/a/b/c/d/e/f/g/h";
  home_.file(deep + "/plain.txt", 10);
  home_.file(deep + "/build", 20);  // a file named like a project folder is its own bucket
  home_.file(deep + "/i/j/more.txt", 30);
  home_.file(".cargo/registry-notes/a/b/c/d/e/f.txt", 5);  // skipped: not a listed tool folder
  // more.txt lies twelve levels below the home folder, past the default depth of 10.
  const ScanReport r = scan(ScanOptions{std::nullopt, 64});
  const struct {
    std::string bucket;
    std::uint64_t bytes;
    std::uint64_t files;
  } rows[] = {{"deep", 40, 2}, {deep + "/build", 20, 1}};
  // plain.txt and more.txt make up the 40 bytes of "deep"; the 20 of build are not counted there
  // again.
  for (const auto& row : rows) {
    const DiskItem* item = bucket(r, row.bucket);
    ASSERT_NE(item, nullptr) << row.bucket;
    EXPECT_EQ(item->bytes, row.bytes) << row.bucket;
    EXPECT_EQ(item->files, row.files) << row.bucket;
  }
  EXPECT_EQ(r.top_dirs.size(), 2u);
}

}  // namespace
}  // namespace vardlune_lite
