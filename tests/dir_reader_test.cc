/*
 * Runs one set of directory-reading checks against each reader kind that kAllReaderKinds supplies,
 * so the kinds must agree on entries, types and open errors. The trees are real ones on disk, with
 * links, a FIFO and a socket among the entries. The listing tests drain a reader through list_all
 * and compare its map with what they created, while the opening test looks at the descriptor or
 * the error. entry_type_at is checked apart from the readers.
 */
#include "platform/dir_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/dir_reader_impl.h"
#include "support/reader_kinds.h"
#include "support/special_files.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::TempTree;

// Every entry of `dir` by name, with the number of times it was listed.
std::map<std::string, std::pair<EntryType, int>> list_all(const std::string& dir, DirReaderKind kind) {
  std::map<std::string, std::pair<EntryType, int>> seen;
  auto reader = open_dir_reader(AT_FDCWD, dir.c_str(), false, kind);
  EXPECT_TRUE(reader.has_value()) << dir;
  if (!reader) return seen;
  for (;;) {
    const auto entry = (*reader)->next();
    EXPECT_TRUE(entry.has_value()) << dir;
    // An empty name marks the end of the listing. An error has to end the loop too, because
    // EXPECT_TRUE only records the failure and the entry is dereferenced next.
    if (!entry || entry->name.empty()) break;
    // A new slot starts with a count of 0, so an entry listed twice ends at 2 instead of vanishing
    // into the map.
    auto& slot = seen[std::string(entry->name)];
    slot.first = entry->type;
    ++slot.second;
  }
  return seen;
}

class DirReaderTest : public ::testing::TestWithParam<DirReaderKind> {};

TEST_P(DirReaderTest, ListsEveryEntryOnceWithItsTypeAndNoDots) {
  TempTree tree({{"sub/", 0}, {"file", 3}, {"sub/inner", 0}});
  tree.symlink("sub", "link");
  tree.symlink("missing", "dangling");
  testing::make_fifo(tree.path("fifo"));
  testing::make_socket(tree.path("sock"));

  // Comparing whole maps also rules out extras: "sub/inner" must not show up, as the listing is
  // one level deep.
  const std::map<std::string, std::pair<EntryType, int>> expected = {
      {"sub", {EntryType::Directory, 1}}, {"file", {EntryType::Regular, 1}},
      {"link", {EntryType::Symlink, 1}},  {"dangling", {EntryType::Symlink, 1}},
      {"fifo", {EntryType::Other, 1}},    {"sock", {EntryType::Other, 1}},
  };
  EXPECT_EQ(list_all(tree.root(), GetParam()), expected);
}

TEST_P(DirReaderTest, ListingLargerThanOneBufferIsComplete) {
  TempTree tree;
  // About 3000 records of ~150 bytes: several 64 KiB getdents calls.
  const std::string stem(120, 'n');
  for (int i = 0; i < 3000; ++i) tree.file(stem + std::to_string(i));
  const auto seen = list_all(tree.root(), GetParam());
  ASSERT_EQ(seen.size(), 3000u);
  for (const auto& [name, info] : seen) {
    EXPECT_EQ(info.second, 1) << name;
    EXPECT_EQ(info.first, EntryType::Regular) << name;
  }
}

TEST_P(DirReaderTest, OpensOnlyDirectoriesAndLinksOnlyWhenAsked) {
  TempTree tree({{"dir/", 0}, {"file", 0}});
  tree.symlink("dir", "link");
  testing::make_fifo(tree.path("fifo"));  // no writer: opening it for reading would block

  const struct {
    const char* name;
    bool follow_link;
    bool opens;
  } rows[] = {
      {"dir", false, true},  {"link", true, true},   {"link", false, false}, {"file", false, false},
      {"file", true, false}, {"fifo", false, false}, {"fifo", true, false},  {"missing", true, false},
  };
  // The names in the table are relative to this descriptor, not to the working directory.
  const int root_fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(root_fd, 0);
  for (const auto& row : rows) {
    const auto reader = open_dir_reader(root_fd, row.name, row.follow_link, GetParam());
    EXPECT_EQ(reader.has_value(), row.opens) << row.name << " follow=" << row.follow_link;
    if (reader) {
      struct stat st;
      ASSERT_EQ(::fstat((*reader)->fd(), &st), 0) << row.name;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << row.name;
    } else {
      EXPECT_NE(reader.error(), 0) << row.name;
    }
  }
  ::close(root_fd);
  // A caller can tell a path that is gone from one that is no directory by the error number.
  EXPECT_EQ(open_dir_reader(AT_FDCWD, tree.path("missing").c_str(), false, GetParam()).error(), ENOENT);
  EXPECT_EQ(open_dir_reader(AT_FDCWD, tree.path("file").c_str(), false, GetParam()).error(), ENOTDIR);
}

INSTANTIATE_TEST_SUITE_P(Readers, DirReaderTest, testing::kAllReaderKinds, testing::reader_kind_name);

// The fallback for listings without d_type.
TEST(DirReaderTypes, EntryTypeAtExaminesWithoutFollowingLinks) {
  TempTree tree({{"dir/", 0}, {"file", 0}});
  tree.symlink("dir", "link");
  testing::make_fifo(tree.path("fifo"));
  const int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // A name that no longer exists, such as an entry removed after it was listed, gives Unknown and
  // not an error.
  const struct {
    const char* name;
    EntryType type;
  } rows[] = {{"dir", EntryType::Directory},
              {"file", EntryType::Regular},
              {"link", EntryType::Symlink},
              {"fifo", EntryType::Other},
              {"vanished", EntryType::Unknown}};
  for (const auto& row : rows) EXPECT_EQ(entry_type_at(fd, row.name), row.type) << row.name;
  ::close(fd);
}

}  // namespace
}  // namespace vardlune_lite
