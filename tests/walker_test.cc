#include "scan/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "scan/buffered_listing.h"
#include "support/reader_kinds.h"
#include "support/special_files.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::TempTree;

char letter(EntryType type) {
  switch (type) {
    case EntryType::Directory:
      return 'D';
    case EntryType::Regular:
      return 'F';
    case EntryType::Symlink:
      return 'L';
    case EntryType::Other:
      return 'O';
    case EntryType::Unknown:
      break;
  }
  return '?';
}

// One walker item as a line: "depth letter relative-path" for an entry
// ("." for the start), "E error-text" for an error.
struct Item {
  bool is_error = false;
  std::string path;  // full path of an entry, or the error's path
  std::uint64_t depth = 0;
  EntryType type = EntryType::Unknown;
  std::string line;
};

std::string relative(const std::string& base, std::string_view path) {
  if (path == base) return ".";
  if (path.substr(0, base.size() + 1) == base + "/") return std::string(path.substr(base.size() + 1));
  return std::string(path);
}

Item to_item(const WalkItem& walk_item, const std::string& base) {
  Item item;
  if (const auto* error = std::get_if<WalkError>(&walk_item)) {
    item.is_error = true;
    item.path = error->path.value_or("");
    item.line = "E " + error->text();
    return item;
  }
  const auto& entry = std::get<WalkEntry>(walk_item);
  item.path = std::string(entry.path);
  item.depth = entry.depth;
  item.type = entry.type;
  item.line = std::to_string(entry.depth) + " " + letter(entry.type) + " " + relative(base, entry.path);
  return item;
}

using Between = std::function<void(Walker&, const Item&)>;

// Walks to the end; `between` runs after each item, before the next is asked
// for, and may skip, stat or change the tree.  Reading ahead, the walk
// pauses at its first entry below the start, so that the worker reads all
// it may before the walk gets there (else a small tree is walked before the
// worker is even awake): the contract must hold for what it read.
std::vector<Item> walk(const std::string& start, const WalkerOptions& options, const std::string& base,
                       const Between& between = {}) {
  std::vector<Item> items;
  Walker walker(start, options);
  while (auto walk_item = walker.next()) {
    items.push_back(to_item(*walk_item, base));
    if (options.read_ahead && items.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (between) between(walker, items.back());
    if (items.size() > 100000) break;  // a walk that never ends
  }
  return items;
}

std::vector<std::string> sorted_lines(const std::vector<Item>& items) {
  std::vector<std::string> lines;
  for (const auto& item : items) lines.push_back(item.line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Empty when every entry comes right below the directory most recently
// entered at the depth above it, i.e. directories come before their
// contents and each directory's contents form one run.
std::string depth_first_fault(const std::vector<Item>& items) {
  std::vector<std::string> open_dirs;
  for (const auto& item : items) {
    if (item.is_error) continue;
    if (item.depth > open_dirs.size()) return "entry too deep for its place: " + item.line;
    open_dirs.resize(item.depth);
    if (item.depth > 0 && item.path != open_dirs.back() + "/" + item.path.substr(item.path.rfind('/') + 1)) {
      return "entry outside the directory being walked: " + item.line;
    }
    if (item.type == EntryType::Directory) open_dirs.push_back(item.path);
  }
  return "";
}

int open_descriptor_count() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (const dirent* d = ::readdir(dir)) count += d->d_name[0] != '.';
  ::closedir(dir);
  return count;
}

// Records each item's line, a file's with its size (or failure) read through
// the walker, and the most descriptors open beyond `baseline` on the way.
Between record_with_sizes(std::vector<std::string>& lines, int baseline, int& most_open) {
  return [&lines, baseline, &most_open](Walker& walker, const Item& item) {
    std::string line = item.line;
    if (item.type == EntryType::Regular) {
      const auto st = walker.stat_last();
      line += st ? " " + std::to_string(st->st_size) : " " + st.error().text();
    }
    lines.push_back(line);
    most_open = std::max(most_open, open_descriptor_count() - baseline);
  };
}

void rename_or_fail(const std::string& from, const std::string& to) {
  ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
}

// Every case runs with each directory reader, walking alone, reading ahead
// as the scan does (every subfolder the walk may enter read ahead), and
// reading only files' metadata ahead (no folder_action), so the contract holds
// in the mode that ships.  The cases that read ahead carry "Concurrency" in
// their names, so that they also run under ThreadSanitizer.
enum class Mode { Plain, ReadAhead, FilesAhead };

class WalkerTest : public ::testing::TestWithParam<std::tuple<DirReaderKind, Mode>> {
 protected:
  WalkerOptions options(std::uint64_t max_depth = UINT64_MAX, std::size_t max_open = 10) const {
    WalkerOptions result{max_depth, max_open, std::get<DirReaderKind>(GetParam())};
    if (reading_ahead()) result.read_ahead = true;
    if (entering_ahead())
      result.folder_action = [](std::string_view, std::uint64_t) { return DirectoryAction::Descend; };
    return result;
  }
  bool reading_ahead() const { return std::get<Mode>(GetParam()) != Mode::Plain; }
  bool entering_ahead() const { return std::get<Mode>(GetParam()) == Mode::ReadAhead; }
  // What the walk may hold open beyond max_open.
  std::size_t ahead_descriptors() const { return reading_ahead() ? kAheadDescriptors : 0; }
};

std::string walker_case_name(const ::testing::TestParamInfo<std::tuple<DirReaderKind, Mode>>& param) {
  const auto [reader, mode] = param.param;
  return testing::reader_kind_name(::testing::TestParamInfo<DirReaderKind>(reader, param.index)) +
         (mode == Mode::Plain       ? "Plain"
          : mode == Mode::ReadAhead ? "ReadAheadConcurrency"
                                    : "FilesAheadConcurrency");
}

TEST_P(WalkerTest, WalksDepthFirstReportingEachDirectoryBeforeItsContents) {
  TempTree tree({{"a/f", 1}, {"a/b/g", 2}, {"a/c/", 0}, {"h", 3}, {"e/", 0}});
  tree.symlink("a", "link");
  // A FIFO without a writer: opening it for reading would block forever.
  testing::make_fifo(tree.path("fifo"));
  testing::make_socket(tree.path("sock"));

  const auto items = walk(tree.root(), options(), tree.root());
  EXPECT_EQ(sorted_lines(items), sorted({"0 D .", "1 D a", "2 F a/f", "2 D a/b", "3 F a/b/g", "2 D a/c",
                                         "1 F h", "1 D e", "1 L link", "1 O fifo", "1 O sock"}));
  EXPECT_EQ(depth_first_fault(items), "");
}

TEST_P(WalkerTest, ReportsEntriesInTheOrderTheFileSystemListsThem) {
  TempTree tree;
  for (int i = 0; i < 40; ++i) tree.file("file" + std::to_string(i));
  for (int i = 0; i < 10; ++i) tree.dir("dir" + std::to_string(i));

  std::vector<std::string> listed;
  DIR* dir = ::opendir(tree.root().c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..")
      listed.push_back("1 " + std::string(1, name[0] == 'd' ? 'D' : 'F') + " " + name);
  }
  ::closedir(dir);

  std::vector<std::string> walked;
  for (const auto& item : walk(tree.root(), options(), tree.root())) {
    if (item.depth == 1) walked.push_back(item.line);
  }
  EXPECT_EQ(walked, listed);
}

// A directory at the depth limit is reported but never opened: it is moved
// away as soon as it is reported, so an attempt to open it would show up as
// an error item.
TEST_P(WalkerTest, NeverReportsBelowOrOpensAtTheDepthLimit) {
  const struct {
    std::uint64_t max_depth;
    std::vector<std::string> lines;
  } rows[] = {
      {0, {"0 D ."}},
      {1, {"0 D .", "1 D a", "1 F top"}},
      {2, {"0 D .", "1 D a", "1 F top", "2 D a/b"}},
      {3, {"0 D .", "1 D a", "1 F top", "2 D a/b", "3 D a/b/c"}},
      {4, {"0 D .", "1 D a", "1 F top", "2 D a/b", "3 D a/b/c", "4 F a/b/c/f"}},
  };
  for (const auto& row : rows) {
    TempTree tree({{"walk/a/b/c/f", 1}, {"walk/top", 1}});
    const std::string start = tree.path("walk");
    int parked = 0;
    const auto items = walk(start, options(row.max_depth), start, [&](Walker&, const Item& item) {
      if (!item.is_error && item.type == EntryType::Directory && item.depth == row.max_depth) {
        rename_or_fail(item.path, tree.path("parked" + std::to_string(parked++)));
      }
    });
    EXPECT_EQ(sorted_lines(items), sorted(row.lines)) << "max_depth " << row.max_depth;
  }
}

TEST_P(WalkerTest, SkipContentsLeavesTheDirectoryReportedLastUnopened) {
  TempTree tree({{"walk/a/x", 1}, {"walk/a/y/z", 1}, {"walk/b/w", 1}, {"walk/f", 1}});
  const std::string start = tree.path("walk");
  const auto items = walk(start, options(), start, [&](Walker& walker, const Item& item) {
    if (item.line == "1 D a") {
      walker.skip_contents();
      rename_or_fail(item.path, tree.path("parked"));
    }
    if (item.line == "1 F f") walker.skip_contents();  // no effect on a file
  });
  EXPECT_EQ(sorted_lines(items), sorted({"0 D .", "1 D a", "1 D b", "2 F b/w", "1 F f"}));

  Walker walker(start, options());
  ASSERT_TRUE(walker.next().has_value());
  walker.skip_contents();
  EXPECT_FALSE(walker.next().has_value()) << "skipping the start ends the walk";
}

TEST_P(WalkerTest, ReportsLinksBelowTheStartWithoutFollowingThem) {
  TempTree tree({{"a/f", 1}});
  tree.symlink("a", "to_dir");
  tree.symlink("loop2", "loop1");
  tree.symlink("loop1", "loop2");
  tree.symlink(".", "self");
  tree.symlink("..", "up");
  tree.symlink("a/f", "to_file");

  std::vector<std::string> link_modes;
  const auto items = walk(tree.root(), options(), tree.root(), [&](Walker& walker, const Item& item) {
    if (item.type != EntryType::Symlink) return;
    const auto st = walker.stat_last();
    ASSERT_TRUE(st.has_value()) << item.line;
    link_modes.push_back(S_ISLNK(st->st_mode) ? "link" : "followed");
  });
  EXPECT_EQ(sorted_lines(items), sorted({"0 D .", "1 D a", "2 F a/f", "1 L to_dir", "1 L loop1", "1 L loop2",
                                         "1 L self", "1 L up", "1 L to_file"}));
  EXPECT_EQ(link_modes, std::vector<std::string>(6, "link"));
}

TEST_P(WalkerTest, FollowsTheStartWhenItIsALink) {
  TempTree tree({{"real/f", 1}, {"real/sub/g", 1}});
  tree.symlink("real", "link");
  const std::string start = tree.path("link");
  Walker walker(start, options());
  const auto first = walker.next();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(std::holds_alternative<WalkEntry>(*first));
  EXPECT_EQ(std::get<WalkEntry>(*first).name, "link");
  const auto st = walker.stat_last();
  ASSERT_TRUE(st.has_value());
  EXPECT_TRUE(S_ISDIR(st->st_mode));

  EXPECT_EQ(sorted_lines(walk(start, options(), tree.root())),
            sorted({"0 D link", "1 F link/f", "1 D link/sub", "2 F link/sub/g"}));
  EXPECT_EQ(sorted_lines(walk(tree.path("real/"), options(), tree.root())),
            sorted({"0 D real/", "1 F real/f", "1 D real/sub", "2 F real/sub/g"}))
      << "a start ending in a slash gets no second one";
}

TEST_P(WalkerTest, StartThatIsNotADirectory) {
  TempTree tree;
  tree.write("file", "12345");
  tree.symlink("file", "link_to_file");
  tree.symlink("missing", "dangling");
  testing::make_fifo(tree.path("fifo"));
  const std::string enoent = ": " + os_error_text(ENOENT);
  const struct {
    std::string name;
    std::vector<std::string> lines;
  } rows[] = {
      {"file", {"0 F file"}},
      {"link_to_file", {"0 F link_to_file"}},
      {"fifo", {"0 O fifo"}},
      {"missing", {"E IO error for operation on " + tree.path("missing") + enoent}},
      {"dangling", {"E IO error for operation on " + tree.path("dangling") + enoent}},
  };
  for (const auto& row : rows) {
    std::vector<off_t> sizes;
    const auto items =
        walk(tree.path(row.name), options(), tree.root(), [&](Walker& walker, const Item& item) {
          if (item.type == EntryType::Regular) sizes.push_back(walker.stat_last().value().st_size);
        });
    std::vector<std::string> lines;
    for (const auto& item : items) lines.push_back(item.line);
    EXPECT_EQ(lines, row.lines) << row.name;
    for (const off_t size : sizes) EXPECT_EQ(size, 5) << row.name;
  }
}

TEST_P(WalkerTest, NamesKeepTheirBytesAndErrorTextsAreLossy) {
  TempTree tree({{"new\nline", 1}, {"bad\xff", 1}, {"bad\xff dir/inner", 1}, {"caf\xc3\xa9/", 0}});
  const auto items = walk(tree.root(), options(), tree.root(), [&](Walker&, const Item& item) {
    if (item.line == "1 D bad\xff dir") rename_or_fail(item.path, tree.path("parked"));
  });
  EXPECT_EQ(sorted_lines(items),
            sorted({"0 D .", "1 F new\nline", "1 F bad\xff", "1 D bad\xff dir", "1 D caf\xc3\xa9",
                    "E IO error for operation on " + tree.root() +
                        "/bad\xEF\xBF\xBD dir: " + os_error_text(ENOENT)}));
}

TEST_P(WalkerTest, DirectoryVanishingBeforeItIsOpenedIsAnErrorAndTheWalkGoesOn) {
  TempTree tree({{"walk/a/f", 1}, {"walk/b/g", 1}, {"walk/c/h", 1}, {"walk/top", 1}});
  const std::string start = tree.path("walk");
  const auto items = walk(start, options(), start, [&](Walker&, const Item& item) {
    if (item.line == "1 D b") rename_or_fail(item.path, tree.path("parked"));
  });
  EXPECT_EQ(sorted_lines(items),
            sorted({"0 D .", "1 D a", "2 F a/f", "1 D b", "1 D c", "2 F c/h", "1 F top",
                    "E IO error for operation on " + start + "/b: " + os_error_text(ENOENT)}));
  const auto error = std::find_if(items.begin(), items.end(), [](const Item& item) { return item.is_error; });
  ASSERT_NE(error, items.end());
  EXPECT_EQ(error->path, start + "/b");
  EXPECT_EQ(error - items.begin(),
            std::find_if(items.begin(), items.end(), [](const Item& item) { return item.line == "1 D b"; }) -
                items.begin() + 1)
      << "the error comes right after its directory";
}

// With two directories open at most, "a" is closed while its first child's
// chain is walked; it then vanishes, so reaching its second child means
// reopening a directory that is gone.  Reading ahead, the two children are
// read ahead but not their chains: a chain read ahead needs no descriptor,
// so "a" would stay open.
TEST_P(WalkerTest, DirectoryVanishingAfterItWasClosedToMakeRoom) {
  TempTree tree({{"walk/a/x1/y/z/w", 1}, {"walk/a/x2/y/z/w", 1}});
  const std::string start = tree.path("walk");
  std::string first;
  WalkerOptions two_open = options(UINT64_MAX, 2);
  if (entering_ahead())
    two_open.folder_action = [](std::string_view, std::uint64_t depth) {
      return depth <= 2 ? DirectoryAction::Descend : DirectoryAction::Skip;
    };
  const auto items = walk(start, two_open, start, [&](Walker&, const Item& item) {
    if (first.empty() && item.depth == 2) first = item.path.substr(item.path.size() - 2);
    if (item.depth == 5) rename_or_fail(tree.path("walk/a"), tree.path("parked"));
  });
  ASSERT_FALSE(first.empty());
  const std::string second = first == "x1" ? "x2" : "x1";
  EXPECT_EQ(sorted_lines(items),
            sorted({"0 D .", "1 D a", "2 D a/" + first, "3 D a/" + first + "/y", "4 D a/" + first + "/y/z",
                    "5 F a/" + first + "/y/z/w", "2 D a/" + second,
                    "E IO error for operation on " + start + "/a/" + second + ": " + os_error_text(ENOENT)}));
}

TEST_P(WalkerTest, StatLastReadsTheEntryReportedLastAndNamesItOnFailure) {
  TempTree tree;
  tree.write("five", "12345");
  tree.write("gone", "1");
  Walker walker(tree.root(), options());
  const auto early = walker.stat_last();
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().text(), os_error_text(EINVAL));

  std::vector<std::string> results;
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (entry == nullptr || entry->type != EntryType::Regular) continue;
    if (entry->name == "gone") {
      ASSERT_EQ(::unlink(std::string(entry->path).c_str()), 0);
    }
    const auto st = walker.stat_last();
    results.push_back(st ? std::string(entry->name) + " " + std::to_string(st->st_size) : st.error().text());
  }
  EXPECT_EQ(sorted(results), sorted({"five 5", "IO error for operation on " + tree.path("gone") + ": " +
                                                   os_error_text(ENOENT)}));
}

// Asked again about the same file, stat_last gives the same answer, whoever
// read the metadata (reading ahead, the walk reads the files the worker has
// not got to yet itself).
TEST_P(WalkerTest, StatLastGivesTheSameAnswerWhenAskedAgain) {
  constexpr int kFiles = 1500;
  TempTree tree;
  for (int i = 0; i < kFiles; ++i) tree.file("f" + std::to_string(i), static_cast<std::uint64_t>(i % 97));
  Walker walker(tree.root(), options());
  std::size_t files = 0;
  std::vector<std::string> faults;
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (entry == nullptr || entry->type != EntryType::Regular) continue;
    ++files;
    const off_t size = std::stoi(std::string(entry->name.substr(1))) % 97;
    const auto first = walker.stat_last();
    const auto again = walker.stat_last();
    if (!first || !again || first->st_size != size || again->st_size != size || !S_ISREG(again->st_mode)) {
      faults.push_back(std::string(entry->name));
    }
  }
  EXPECT_EQ(files, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// Each level holds the next level "d", files whose size is their depth and a
// side directory, named differently at each level so that the listing order
// varies: the rest of a closed directory's listing is then buffered and
// resumed, and files are stat'ed through reopened directories.
TEST_P(WalkerTest, DeepTreeKeepsWithinTheOpenLimitAndReportsEachEntryOnce) {
  constexpr int kDepth = 50;
  TempTree tree;
  std::vector<std::string> expected = {"0 D ."};
  std::string rel;
  for (int level = 1; level <= kDepth; ++level) {
    rel += rel.empty() ? "d" : "/d";
    const std::string n = std::to_string(level);
    const std::string below = std::to_string(level + 1);
    expected.push_back(n + " D " + rel);
    for (const std::string& file : {"f" + n + "a", "f" + n + "b", "f" + n + "c"}) {
      tree.file(rel + "/" + file, static_cast<std::uint64_t>(level + 1));
      expected.push_back(below + " F " + rel + "/" + file);
    }
    tree.file(rel + "/s" + n + "/g", 1);
    expected.push_back(below + " D " + rel + "/s" + n);
    expected.push_back(std::to_string(level + 2) + " F " + rel + "/s" + n + "/g");
  }
  for (const std::size_t max_open : {std::size_t{2}, std::size_t{3}, std::size_t{10}}) {
    const int baseline = open_descriptor_count();
    int most_open = 0;
    std::vector<std::string> stat_faults;
    const auto items =
        walk(tree.root(), options(UINT64_MAX, max_open), tree.root(), [&](Walker& walker, const Item& item) {
          if (item.type == EntryType::Regular && !item.path.ends_with("/g")) {
            const auto st = walker.stat_last();
            if (!st || st->st_size != static_cast<off_t>(item.depth)) {
              stat_faults.push_back(item.line);
            }
          }
          most_open = std::max(most_open, open_descriptor_count() - baseline);
        });
    EXPECT_EQ(sorted_lines(items), sorted(expected)) << "max_open " << max_open;
    EXPECT_EQ(depth_first_fault(items), "") << "max_open " << max_open;
    EXPECT_EQ(stat_faults, std::vector<std::string>{}) << "max_open " << max_open;
    EXPECT_LE(most_open, static_cast<int>(max_open + ahead_descriptors())) << "max_open " << max_open;
    EXPECT_EQ(open_descriptor_count(), baseline) << "max_open " << max_open;
  }
}

// A chain whose every folder holds a branch deeper than the open limit and a
// file: each branch closes the chain levels above it, which the walk then
// reopens (going down the chain or back up it, by the listing order) through
// the levels it kept open on the way.  Every entry once, in order, the files'
// sizes right, and every folder openable where the walk met it.
TEST_P(WalkerTest, ChainWithBranchesDeeperThanTheLimitReopensEveryLevel) {
  constexpr int kDepth = 40;
  constexpr int kBranch = 5;
  TempTree tree;
  std::vector<std::string> expected = {"0 D ."};
  std::string rel;
  for (int level = 1; level <= kDepth; ++level) {
    const std::string n = std::to_string(level);
    rel += (rel.empty() ? "c" : "/c") + n;
    expected.push_back(n + " D " + rel);
    tree.file(rel + "/f" + n, static_cast<std::uint64_t>(level + 1));
    expected.push_back(std::to_string(level + 1) + " F " + rel + "/f" + n);
    std::string branch = rel;
    for (int side = 1; side <= kBranch; ++side) {
      branch += "/s" + n + "_" + std::to_string(side);
      tree.dir(branch);
      expected.push_back(std::to_string(level + side) + " D " + branch);
    }
  }
  for (const std::size_t max_open : {std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{10}}) {
    const int baseline = open_descriptor_count();
    int most_open = 0;
    std::vector<std::string> faults;
    const auto items =
        walk(tree.root(), options(UINT64_MAX, max_open), tree.root(), [&](Walker& walker, const Item& item) {
          if (item.type == EntryType::Regular) {
            const auto st = walker.stat_last();
            if (!st || st->st_size != static_cast<off_t>(item.depth)) faults.push_back(item.line);
          } else if (item.type == EntryType::Directory && !walker.open_last_directory()) {
            faults.push_back(item.line);
          }
          most_open = std::max(most_open, open_descriptor_count() - baseline);
        });
    EXPECT_EQ(sorted_lines(items), sorted(expected)) << "max_open " << max_open;
    EXPECT_EQ(depth_first_fault(items), "") << "max_open " << max_open;
    EXPECT_EQ(faults, std::vector<std::string>{}) << "max_open " << max_open;
    EXPECT_LE(most_open, static_cast<int>(max_open + ahead_descriptors())) << "max_open " << max_open;
    EXPECT_EQ(open_descriptor_count(), baseline) << "max_open " << max_open;
  }
}

// File metadata read ahead is the metadata the walk would read itself: same
// items, same sizes, same failures, within the descriptor limit (plus what
// the worker may hold), through deep trees that close and reopen levels and
// a folder whose listing is read in many chunks.
TEST(WalkerConcurrency, ReadAheadGivesTheSameFileSizesInDeepAndWideFolders) {
  TempTree tree;
  std::string rel = "deep";
  for (int level = 0; level < 30; ++level) {
    for (int f = 0; f < 4; ++f)
      tree.file(rel + "/f" + std::to_string(f), static_cast<std::uint64_t>(level * 10 + f));
    tree.file(rel + "/side" + std::to_string(level) + "/g", 3);
    rel += "/d";
  }
  for (int f = 0; f < 2500; ++f) tree.file("wide/f" + std::to_string(f), static_cast<std::uint64_t>(f));
  tree.symlink("wide", "link");
  for (const std::size_t max_open : {std::size_t{2}, std::size_t{10}}) {
    std::vector<std::string> runs[2];
    for (const bool ahead : {false, true}) {
      const int baseline = open_descriptor_count();
      int most_open = 0;
      WalkerOptions options{UINT64_MAX, max_open};
      options.read_ahead = ahead;
      walk(tree.root(), options, tree.root(), record_with_sizes(runs[ahead], baseline, most_open));
      EXPECT_LE(most_open, static_cast<int>(max_open + (ahead ? kAheadDescriptors : 0)))
          << "max_open " << max_open;
      EXPECT_EQ(open_descriptor_count(), baseline) << "max_open " << max_open;
    }
    EXPECT_EQ(runs[1], runs[0]) << "max_open " << max_open;
    EXPECT_GT(runs[0].size(), 2600u);
  }
}

// Listings read ahead on the walker's own thread are the listings the walk
// would read itself, within the same descriptor allowance, through folders
// with many subfolders, a folder too large to read ahead, deep chains that
// close and reopen levels, and the depth limit; the filter is never asked
// about a folder at the depth limit.
TEST(WalkerConcurrency, ReadAheadGivesTheSameItemsAndMetadata) {
  TempTree tree;
  std::string rel = "deep";
  for (int level = 0; level < 20; ++level) {
    for (int f = 0; f < 3; ++f)
      tree.file(rel + "/f" + std::to_string(f), static_cast<std::uint64_t>(level * 10 + f));
    tree.file(rel + "/side" + std::to_string(level) + "/g", 3);
    tree.file(rel + "/other" + std::to_string(level) + "/h", 4);
    rel += "/d";
  }
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 3; ++f)
      tree.file("many/s" + std::to_string(d) + "/f" + std::to_string(f), static_cast<std::uint64_t>(d + f));
    tree.file("many/s" + std::to_string(d) + "/sub/x", 1);
  }
  for (int f = 0; f < 4200; ++f) tree.file("many/huge/f" + std::to_string(f), static_cast<std::uint64_t>(f));
  tree.symlink("many", "link");
  for (const std::uint64_t max_depth : {std::uint64_t{3}, UINT64_MAX}) {
    for (const std::size_t max_open : {std::size_t{2}, std::size_t{10}}) {
      const std::string row =
          "max_depth " + std::to_string(max_depth) + ", max_open " + std::to_string(max_open);
      std::vector<std::string> runs[2];
      std::atomic<std::uint64_t> deepest_asked{0};  // asked on both threads
      for (const bool ahead : {false, true}) {
        const int baseline = open_descriptor_count();
        int most_open = 0;
        WalkerOptions options{max_depth, max_open};
        options.read_ahead = ahead;
        if (ahead) {
          options.folder_action = [&](std::string_view, std::uint64_t depth) {
            std::uint64_t seen = deepest_asked.load();
            while (seen < depth && !deepest_asked.compare_exchange_weak(seen, depth)) {
            }
            return DirectoryAction::Descend;
          };
        }
        walk(tree.root(), options, tree.root(), record_with_sizes(runs[ahead], baseline, most_open));
        EXPECT_LE(most_open, static_cast<int>(max_open + (ahead ? kAheadDescriptors : 0))) << row;
        EXPECT_EQ(open_descriptor_count(), baseline) << row;
      }
      EXPECT_EQ(runs[1], runs[0]) << row;
      EXPECT_GT(deepest_asked.load(), 0u) << row;
      EXPECT_LT(deepest_asked.load(), max_depth) << row;
    }
  }
}

// A folder the filter refuses is listed only when the walk enters it: a
// file added to it once it has been reported is always seen.
TEST(WalkerConcurrency, ReadAheadNeverListsAFolderTheFilterRefuses) {
  TempTree tree;
  for (int d = 0; d < 60; ++d)
    tree.file("top/" + std::string(d % 2 == 0 ? "open" : "shut") + std::to_string(d) + "/f", 1);
  WalkerOptions options{};
  options.read_ahead = true;
  options.folder_action = [](std::string_view path, std::uint64_t) {
    return path.substr(path.rfind('/') + 1).substr(0, 4) != "shut" ? DirectoryAction::Descend
                                                                   : DirectoryAction::Skip;
  };
  std::vector<std::string> added_seen;
  bool paused = false;
  walk(tree.root(), options, tree.root(), [&](Walker&, const Item& item) {
    // Time for the worker to read ahead whatever it may.
    if (item.depth == 2 && !std::exchange(paused, true))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string name = item.path.substr(item.path.rfind('/') + 1);
    if (item.type == EntryType::Directory && name.substr(0, 4) == "shut")
      tree.file(relative(tree.root(), item.path) + "/added", 2);
    if (name == "added") added_seen.push_back(relative(tree.root(), item.path));
  });
  EXPECT_EQ(added_seen.size(), 30u);
}

// Reading ahead decides what the walk does with a folder once, on whichever
// thread lists it first, and the answer reaches the walk with the folder's
// entry: no folder is asked about twice, and none gets another's answer.
// Wide folders are taken in chunks by the walk; deep ones are planned by
// the worker; both are here.
TEST(WalkerConcurrency, ReadAheadAsksOncePerFolderAndHandsTheAnswerOn) {
  TempTree tree;
  for (int d = 0; d < 40; ++d) {
    for (int e = 0; e < 6; ++e)
      tree.file("wide/d" + std::to_string(d) + "/e" + std::to_string(e) + "/sub/f", 1);
  }
  const auto answer_for = [](std::string_view path) {
    const char last = path.back();
    return last == '1'   ? DirectoryAction::Skip
           : last == '2' ? DirectoryAction::Measure
                         : DirectoryAction::Descend;
  };
  std::mutex asked_mutex;
  std::map<std::string, int> asked;
  WalkerOptions options{};
  options.read_ahead = true;
  options.folder_action = [&](std::string_view path, std::uint64_t) -> std::optional<DirectoryAction> {
    const std::scoped_lock lock(asked_mutex);
    ++asked[std::string(path)];
    return answer_for(path);
  };
  Walker walker(tree.root(), options);
  std::size_t answered = 0;
  std::vector<std::string> wrong;
  // Time for the worker to plan folders ahead of the walk.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (entry == nullptr || entry->type != EntryType::Directory || entry->depth == 0) continue;
    if (entry->action) {
      ++answered;
      if (*entry->action != answer_for(entry->path)) wrong.emplace_back(entry->path);
    }
    if (entry->action.value_or(answer_for(entry->path)) != DirectoryAction::Descend) walker.skip_contents();
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_GT(answered, 0u);
  for (const auto& [path, times] : asked) EXPECT_EQ(times, 1) << path;
}

// The worker comes back up from a folder it read ahead through "..".  A
// racer keeps moving that folder out to a sacrificial folder beside the
// tree, whose subfolders have the names of its old siblings: the walk must
// never list those, so no marker file from outside is ever reported.
TEST(WalkerConcurrency, ReadAheadNeverClimbsOutOfAMovedFolder) {
  TempTree tree;
  TempTree outside;
  for (int d = 0; d < 12; ++d) {
    tree.file("top/a" + std::to_string(d) + "/f", 1);
    outside.file("a" + std::to_string(d) + "/MARKER", 1);
  }
  for (int d = 0; d < 40; ++d) tree.file("top/moving/s" + std::to_string(d) + "/g", 1);
  for (int d = 0; d < 4; ++d) tree.file("side" + std::to_string(d) + "/h", 1);
  const std::string home_place = tree.path("top/moving");
  const std::string away_place = outside.path("moving");
  std::atomic<bool> stop{false};
  std::thread racer([&] {
    while (!stop.load()) {
      ::rename(home_place.c_str(), away_place.c_str());
      ::rename(away_place.c_str(), home_place.c_str());
    }
  });
  WalkerOptions options{};
  options.read_ahead = true;
  options.folder_action = [](std::string_view, std::uint64_t) { return DirectoryAction::Descend; };
  std::vector<std::string> escaped;
  // The walk waits at its first entry, so the worker is the one to read the
  // tree, and to climb back up.
  const auto let_the_worker_go_first = [](Walker&, const Item& item) {
    if (item.depth == 1) std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int round = 0; round < 300 && escaped.empty() && std::chrono::steady_clock::now() < until; ++round) {
    for (const Item& item : walk(tree.root(), options, tree.root(), let_the_worker_go_first)) {
      if (item.path.find("MARKER") != std::string::npos) escaped.push_back(item.line);
    }
  }
  stop.store(true);
  racer.join();
  ::rename(away_place.c_str(), home_place.c_str());
  EXPECT_EQ(escaped, std::vector<std::string>{});
}

TEST_P(WalkerTest, WalksPathsLongerThanPathMax) {
  TempTree tree;
  const std::string name(200, 'n');
  struct Cleanup {
    const TempTree& tree;
    const std::string& name;
    ~Cleanup() { testing::remove_tree_at(tree.root(), name); }
  } cleanup{tree, name};
  const std::string deepest = testing::make_deep_chain(tree.root(), name, 30, "f");
  ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));

  for (const std::size_t max_open : {std::size_t{3}, std::size_t{10}}) {
    std::size_t dirs = 0, files = 0, stats = 0, longest = 0;
    const auto items =
        walk(tree.root(), options(UINT64_MAX, max_open), tree.root(), [&](Walker& walker, const Item& item) {
          longest = std::max(longest, item.path.size());
          dirs += item.type == EntryType::Directory;
          files += item.type == EntryType::Regular;
          if (item.type == EntryType::Regular) stats += walker.stat_last().has_value();
        });
    EXPECT_EQ(dirs, 31u) << "max_open " << max_open;
    EXPECT_EQ(files, 30u) << "max_open " << max_open;
    EXPECT_EQ(stats, 30u) << "max_open " << max_open;
    EXPECT_EQ(longest, deepest.size() + 2) << "max_open " << max_open;
    for (const auto& item : items) EXPECT_FALSE(item.is_error) << item.line.substr(0, 200);
  }
}

// Root passes every permission check, so the unreadable cases run in a child
// that has dropped to the unprivileged "nobody" user.
TEST_P(WalkerTest, PermissionFailuresNameTheDirectoryOrFile) {
  TempTree tree({{"locked/secret", 1}, {"noexec/f", 1}, {"noexec/sub/", 0}, {"open/file", 1}});
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.path("noexec").c_str(), 0644), 0);  // listable, but names cannot be looked up

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    std::string out;
    const auto record = [&](Walker& walker, const Item& item) {
      out += item.line + "\n";
      if (item.type != EntryType::Regular) return;
      if (const auto st = walker.stat_last(); !st) out += "E " + st.error().text() + "\n";
    };
    walk(tree.root(), options(), tree.root(), record);
    walk(tree.path("locked"), options(), tree.path("locked"), record);  // an unlistable start
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "cannot drop privileges here";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> lines;
  for (std::size_t begin = 0, end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(out.substr(begin, end - begin));
  }
  const std::string denied = ": " + os_error_text(EACCES);
  EXPECT_EQ(
      sorted(lines),
      sorted({"0 D .", "1 D locked", "E IO error for operation on " + tree.path("locked") + denied,
              "1 D noexec", "2 F noexec/f", "E IO error for operation on " + tree.path("noexec/f") + denied,
              "2 D noexec/sub", "E IO error for operation on " + tree.path("noexec/sub") + denied, "1 D open",
              "2 F open/file", "0 D .", "E IO error for operation on " + tree.path("locked") + denied}));
}

INSTANTIATE_TEST_SUITE_P(Readers, WalkerTest,
                         ::testing::Combine(testing::kAllReaderKinds,
                                            ::testing::Values(Mode::Plain, Mode::ReadAhead,
                                                              Mode::FilesAhead)),
                         walker_case_name);

TEST(BufferedListing, GivesBackEveryEntryInOrderAcrossChunks) {
  BufferedListing listing;
  std::vector<std::pair<std::string, EntryType>> pushed;
  const EntryType types[] = {EntryType::Directory, EntryType::Regular, EntryType::Symlink, EntryType::Other};
  for (int i = 0; i < 3000; ++i) {  // about 500 KiB of names: several chunks
    std::string name = std::to_string(i) + std::string(static_cast<std::size_t>(100 + i % 156), 'x');
    pushed.emplace_back(name, types[i % 4]);
    listing.push(DirEntry{name, types[i % 4]});
  }
  std::vector<std::pair<std::string, EntryType>> popped;
  for (DirEntry entry = listing.pop(); !entry.name.empty(); entry = listing.pop()) {
    popped.emplace_back(std::string(entry.name), entry.type);
  }
  EXPECT_EQ(popped, pushed);
  EXPECT_TRUE(listing.pop().name.empty());
}

TEST(WalkErrorText, NamesThePathLossilyOrGivesTheOsTextAlone) {
  EXPECT_EQ((WalkError{"/home/u/x", EACCES}.text()),
            "IO error for operation on /home/u/x: Permission denied (os error 13)");
  EXPECT_EQ((WalkError{"/a\xff", ENOENT}.text()),
            "IO error for operation on /a\xEF\xBF\xBD: No such file or directory (os error 2)");
  EXPECT_EQ((WalkError{std::nullopt, EACCES}.text()), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace vardlune_lite
