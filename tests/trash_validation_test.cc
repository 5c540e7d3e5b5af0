/*
 * Checks which paths may be cleaned up, judged on real files, and that an approval stops holding
 * once the item changes on disk. A fixture builds a home folder with files, caches, links and a
 * FIFO, and the tests pass its paths to validate_trash_path, which gives either the fully resolved
 * path or an exact refusal text. approve_trash_path also yields the item's device, inode and file
 * type, and recheck_approved_item is then run against the changed tree. The cache name rule is
 * tested on plain strings, without a tree. The tree needs a case-sensitive file system, because
 * Downloads and downloads must be two folders.
 */
#include "cleanup/trash_validation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rules/cache_rules.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::TempTree;

// Expected for a path that resolves to the home folder or below it but that no rule approves. The
// tests compare whole messages, so a change of wording in the validator has to be repeated here.
constexpr const char* kFree =
    "free cleanup only supports approved personal files and regenerable cache folders";
constexpr const char* kOutside = "path is outside the current user's home directory";
// The text for ENOENT. It is expected both from validation and from a recheck of an item that has
// gone.
constexpr const char* kMissing = "path is not available: No such file or directory (os error 2)";

// {root}/ann is the home folder; {root}/ann2, {root}/outside and
// {root}/Applications are sacrificial folders beside it.
class TrashValidationTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test judges paths in a half-built
  // tree.
  void SetUp() override {
    // In these literals a hex escape runs on as long as hex digits follow. "\xff.bin" works
    // because the dot ends the escape; a digit or a letter from a to f in that place would be
    // swallowed by it.
    for (const char* f : {"ann/Desktop/note.txt", "ann/Desktop/a/b/c/d/deep.txt", "ann/Downloads/setup.dmg",
                          "ann/Downloads/folder/inner.txt", "ann/Movies/clip.mov", "ann/Documents/report.pdf",
                          "ann/downloads/lower.dmg", "ann/Library/Caches/plain-file",
                          "ann/Downloads/\xff.bin", "ann/Downloads/\xc3/x.bin", "ann2/Downloads/setup.dmg",
                          "outside/secret.txt", "outside/dir/inner.txt"}) {
      tree.file(f);
    }
    // Parents come into being with their children, and the rows rely on it: .cache and
    // .bun/install are refused while .cache/go-build and .bun/install/cache are approved. Default
    // below com.example.browser shows that a cache folder is approved as a whole, not its
    // subfolders.
    for (const char* d :
         {"ann/Library/Caches/com.example.browser/Default", "ann/Library/Caches/com.apple.Safari",
          "ann/Library/Caches/CloudKit", "ann/Library/Caches/com.example.MailHelper",
          "ann/Library/Caches/FamilyCircled", "ann/Library/Caches/com.example.WebMailer",
          "ann/Library/Caches/COM.example.app", "ann/Library/Caches/Com.Apple.Music",
          "ann/Library/Caches/\xff", "ann/library/Caches/com.example.app",
          "ann/Library/Developer/Xcode/DerivedData", "ann/.npm/_cacache", "ann/.pnpm-store",
          "ann/.cache/go-build", "ann/.bun/install/cache",
          "ann/.gemini/antigravity-browser-profile/Default/GPUCache",
          "ann/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data/sub",
          "Applications/Safari.app"}) {
      tree.dir(d);
    }
    // A relative target counts from the folder that holds the link, so this one leads from
    // ann/Desktop to ann/Downloads/setup.dmg.
    tree.symlink("../Downloads/setup.dmg", "ann/Desktop/to-download");
    tree.symlink(tree.path("ann/Downloads/setup.dmg"), "ann/Desktop/to-download-abs");
    tree.symlink(tree.path("outside/secret.txt"), "ann/Desktop/to-outside");
    // The target is never created, so resolving this link must fail with the same message as a
    // missing file.
    tree.symlink(tree.path("nowhere"), "ann/Desktop/dangling");
    // This link is used as a middle part of a path: Downloads/out-dir/inner.txt reads as if it lay
    // below Downloads, yet resolves to outside/dir/inner.txt and must be refused as outside.
    tree.symlink(tree.path("outside/dir"), "ann/Downloads/out-dir");
    // The opposite case: the path is written outside the home folder, but its target is an
    // approved file inside it.
    tree.symlink(tree.path("ann/Downloads/setup.dmg"), "outside/into-home");
    tree.symlink("../.npm", "ann/Desktop/npm-link");
    tree.symlink("../Documents/report.pdf", "ann/Desktop/docs-link");
    tree.symlink("../Downloads/folder", "ann/Desktop/folder-link");
    // Documents is not an approved place, but the link's target on the Desktop is, so the link is
    // approved and the result names note.txt.
    tree.symlink("../Desktop/note.txt", "ann/Documents/to-desktop-file");
    tree.symlink("../Downloads/\xff.bin", "ann/Desktop/bad-name-link");
    tree.symlink("ann", "homelink");
    // The FIFO lies in an approved folder, so only its file type can get it refused.
    ASSERT_EQ(::mkfifo(tree.path("ann/Downloads/pipe").c_str(), 0600), 0);
  }

  // "{home}" and "{root}" in a row's text stand for the temp folders.
  std::string expand(std::string text) const {
    // After each replacement the search starts again at the front, so a value must not contain its
    // own key, or the loop would not end.
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{home}", home()}, {"{root}", tree.root()}}) {
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
        text.replace(at, key.size(), value);
    }
    return text;
  }

  // Results are compared with this string plus a relative path, and results are resolved. The
  // comparison holds only while the temp folder's own path has no links in it.
  std::string home() const { return tree.path("ann"); }

  // GoogleTest makes a new fixture object for each test, so renames and added files in one test do
  // not reach another.
  TempTree tree;
};

struct Row {
  std::string path;      // with {home} / {root}
  // Decides how expected is read: as a path to append to home(), or as the full refusal text.
  bool approved;         //
  std::string expected;  // approved: resolved path below the home folder; refused: the message
};

TEST_F(TrashValidationTest, JudgesPathsOnTheirResolvedForm) {
  // An example of the resolving: {home}/Downloads/../../ann2/Downloads/setup.dmg climbs from
  // Downloads to ann, then to the root, and goes down into ann2, so it is outside although it
  // begins with the home path. In the last row the NUL is added to a std::string, which keeps it
  // and the "/x" behind it; cut off at the NUL, the path would name the approved setup.dmg.
  const std::vector<Row> rows = {
      // The home folder itself, however it is named.
      {"{home}", false, kFree},
      {"{home}/", false, kFree},
      {"{home}/Desktop/..", false, kFree},
      {"{root}/homelink", false, kFree},
      // Outside the home folder.
      {"/", false, kOutside},
      {"{root}/Applications/Safari.app", false, kOutside},
      {"{root}/ann2/Downloads/setup.dmg", false, kOutside},
      {"{home}/Downloads/../../ann2/Downloads/setup.dmg", false, kOutside},
      // Personal files: regular files at any depth below the three roots.
      {"{home}/Downloads/setup.dmg", true, "Downloads/setup.dmg"},
      {"{home}/Desktop/a/b/c/d/deep.txt", true, "Desktop/a/b/c/d/deep.txt"},
      {"{home}/Movies/clip.mov", true, "Movies/clip.mov"},
      {"{home}/Downloads/folder/inner.txt", true, "Downloads/folder/inner.txt"},
      {"{home}//Desktop/./note.txt", true, "Desktop/note.txt"},
      {"{home}/Desktop/../Downloads/setup.dmg", true, "Downloads/setup.dmg"},
      {"{home}/Documents/report.pdf", false, kFree},
      {"{home}/Desktop/../Documents/report.pdf", false, kFree},
      {"{home}/Downloads/folder", false, kFree},
      {"{home}/Desktop", false, kFree},
      {"{home}/Downloads/pipe", false, kFree},
      {"{home}/downloads/lower.dmg", false, kFree},
      // Cache folders: exact rows of the table, directories only.
      {"{home}/Library/Caches/com.example.browser", true, "Library/Caches/com.example.browser"},
      {"{home}/Library/Caches/COM.example.app", true, "Library/Caches/COM.example.app"},
      {"{home}/Library/Caches/com.apple.Safari", false, kFree},
      {"{home}/Library/Caches/Com.Apple.Music", false, kFree},
      {"{home}/Library/Caches/CloudKit", false, kFree},
      {"{home}/Library/Caches/com.example.MailHelper", false, kFree},
      {"{home}/Library/Caches/com.example.WebMailer", false, kFree},
      {"{home}/Library/Caches/FamilyCircled", false, kFree},
      {"{home}/Library/Caches/com.example.browser/Default", false, kFree},
      {"{home}/Library/Caches", false, kFree},
      {"{home}/Library/Caches/plain-file", false, kFree},
      {"{home}/library/Caches/com.example.app", false, kFree},
      {"{home}/.npm", true, ".npm"},
      {"{home}/.npm/_cacache", false, kFree},
      {"{home}/.pnpm-store", true, ".pnpm-store"},
      {"{home}/.cache", false, kFree},
      {"{home}/.cache/go-build", true, ".cache/go-build"},
      {"{home}/.bun/install", false, kFree},
      {"{home}/.bun/install/cache", true, ".bun/install/cache"},
      {"{home}/Library/Developer/Xcode/DerivedData", true, "Library/Developer/Xcode/DerivedData"},
      {"{home}/.gemini/antigravity-browser-profile/Default/GPUCache", true,
       ".gemini/antigravity-browser-profile/Default/GPUCache"},
      {"{home}/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data", true,
       ".gemini/antigravity-browser-profile/Default/Cache/Cache_Data"},
      {"{home}/.gemini/antigravity-browser-profile/Default/Cache", false, kFree},
      {"{home}/.gemini/antigravity-browser-profile/Default/Cache/Cache_Data/sub", false, kFree},
      // Links are judged by what they lead to; the result is the target.
      {"{home}/Desktop/to-download", true, "Downloads/setup.dmg"},
      {"{home}/Desktop/to-download-abs", true, "Downloads/setup.dmg"},
      {"{home}/Desktop/npm-link", true, ".npm"},
      {"{home}/Documents/to-desktop-file", true, "Desktop/note.txt"},
      {"{root}/outside/into-home", true, "Downloads/setup.dmg"},
      {"{root}/homelink/Downloads/setup.dmg", true, "Downloads/setup.dmg"},
      {"{home}/Desktop/docs-link", false, kFree},
      {"{home}/Desktop/folder-link", false, kFree},
      {"{home}/Desktop/to-outside", false, kOutside},
      {"{home}/Downloads/out-dir/inner.txt", false, kOutside},
      {"{home}/Desktop/dangling", false, kMissing},
      // Names that cannot be named exactly are never approved.
      {"{home}/Downloads/\xff.bin", false, kFree},
      {"{home}/Downloads/\xc3/x.bin", false, kFree},
      {"{home}/Library/Caches/\xff", false, kFree},
      {"{home}/Desktop/bad-name-link", false, kFree},
      // Not resolvable.
      {"{home}/Downloads/missing.dmg", false, kMissing},
      {"{home}/desktop/note.txt", false, kMissing},
      {"", false, kMissing},
      {std::string("{home}/Downloads/setup.dmg") + '\0' + "/x", false,
       "path is not available: Invalid argument (os error 22)"},
  };
  for (const Row& row : rows) {
    const std::string path = expand(row.path);
    const auto result = validate_trash_path(home(), path);
    if (row.approved) {
      // Must be fatal, since the next line reads the value. The streamed error is evaluated only
      // when the check fails, which is when there is an error to read.
      ASSERT_TRUE(result.has_value()) << row.path << ": " << result.error();
      EXPECT_EQ(*result, home() + "/" + row.expected) << row.path;
    } else {
      ASSERT_FALSE(result.has_value()) << row.path << " approved as " << *result;
      EXPECT_EQ(result.error(), row.expected) << row.path;
    }
  }
}

TEST_F(TrashValidationTest, HomeFolderIsResolvedToo) {
  const std::string real = home() + "/Downloads/setup.dmg";
  // Three spellings of one folder, each tried with a direct path and one through the link: six
  // pairs with the same result.
  for (const std::string& given_home : {tree.path("homelink"), home() + "/", home() + "/Desktop/.."}) {
    for (const std::string& path : {real, tree.path("homelink/Downloads/setup.dmg")}) {
      const auto result = validate_trash_path(given_home, path);
      ASSERT_TRUE(result.has_value()) << given_home << " " << path << ": " << result.error();
      EXPECT_EQ(*result, real) << given_home << " " << path;
    }
  }
  // The path is resolved first, so a missing path wins over a missing home.
  EXPECT_EQ(validate_trash_path(tree.path("nobody"), real).error(),
            "home directory is not available: No such file or directory (os error 2)");
  // Here both are missing, and the message must be the path's, not the home folder's.
  EXPECT_EQ(validate_trash_path(tree.path("nobody"), real + ".gone").error(), kMissing);
  // "/ann" must not count as inside "/an".
  tree.dir("an");
  // The folder has to exist, or the refusal would be about the missing home instead.
  EXPECT_EQ(validate_trash_path(tree.path("an"), real).error(), kOutside);
}

TEST_F(TrashValidationTest, RelativePathsResolveAgainstTheCurrentFolder) {
  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(::chdir(tree.path("ann/Desktop").c_str()), 0);
  const auto approved = validate_trash_path(home(), "../Downloads/setup.dmg");
  const auto refused = validate_trash_path(home(), "..");
  // The old folder is restored before the results are checked, so a failed check cannot leave the
  // process, and the tests after it, in the temp folder.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_TRUE(approved.has_value()) << approved.error();
  EXPECT_EQ(*approved, home() + "/Downloads/setup.dmg");
  // From ann/Desktop, ".." is the home folder itself, which is refused though it is not outside.
  EXPECT_EQ(refused.error(), kFree);
}

TEST_F(TrashValidationTest, ApprovalRecordsTheItemsIdentity) {
  for (const char* relative : {"Downloads/setup.dmg", ".npm"}) {
    const auto item = approve_trash_path(home(), home() + "/" + relative);
    ASSERT_TRUE(item.has_value()) << relative;
    struct stat st {};
    // lstat does not follow a final link, so the numbers compared are those of the item at the
    // approved path itself.
    ASSERT_EQ(::lstat(item->path.c_str(), &st), 0) << relative;
    EXPECT_EQ(item->device, st.st_dev) << relative;
    EXPECT_EQ(item->inode, st.st_ino) << relative;
    // Only the file type bits are compared; the permission bits are masked away.
    EXPECT_EQ(item->type, st.st_mode & S_IFMT) << relative;
    EXPECT_TRUE(recheck_approved_item(*item).has_value()) << relative;
  }
}

TEST_F(TrashValidationTest, RecheckRefusesAnItemThatChangedAfterApproval) {
  // Each call approves whatever is at the path at that moment. The steps below build on each
  // other, so their order matters.
  const auto approve = [&] { return *approve_trash_path(home(), home() + "/Downloads/setup.dmg"); };

  const ApprovedItem swapped = approve();
  // Created while setup.dmg still exists, so the two files cannot share an inode number. The
  // rename then puts the new file at the approved path.
  tree.file("ann/Downloads/other.dmg");
  ASSERT_EQ(std::rename(tree.path("ann/Downloads/other.dmg").c_str(), swapped.path.c_str()), 0);
  EXPECT_EQ(recheck_approved_item(swapped).error(), kPathNowOtherItem);

  // Approved afresh, because the file now at this path is the one moved in above.
  const ApprovedItem relinked = approve();
  // The file itself stays the same, with the same device and inode; only its parent folder becomes
  // a link. Comparing identity alone would miss this, hence the separate message.
  ASSERT_EQ(std::rename(tree.path("ann/Downloads").c_str(), tree.path("ann/Downloads-real").c_str()), 0);
  tree.symlink("Downloads-real", "ann/Downloads");
  EXPECT_EQ(recheck_approved_item(relinked).error(), kPathNowLinked);

  // Uses Movies because Downloads is now a link, so a path through it would resolve to
  // Downloads-real.
  const ApprovedItem vanished = *approve_trash_path(home(), home() + "/Movies/clip.mov");
  ASSERT_EQ(std::rename(vanished.path.c_str(), tree.path("outside/clip.mov").c_str()), 0);
  EXPECT_EQ(recheck_approved_item(vanished).error(), kMissing);
}

// macOS shows a package as one file; what lies inside one is part of it.
TEST_F(TrashValidationTest, RefusesItemsInsidePackagesButNotBesideThem) {
  const auto inside = [](const std::string& package) {
    return "path is inside the package " + package +
           ", which macOS keeps as one item; free cleanup does not move files out of packages";
  };
  struct PackageRow {
    std::string path;                    // below the home folder; a file is created there
    // When packages are nested the outermost is named, as with Inner.framework inside Outer.app.
    // The name keeps its spelling on disk, as Notes.RTFD shows.
    std::optional<std::string> package;  // the package named in the refusal; nothing: approved
  };
  std::vector<PackageRow> rows = {
      {"Movies/Trip.fcpbundle/Render Files/render-01.mov", "Trip.fcpbundle"},
      {"Movies/Family.photoslibrary/originals/0/IMG_1.heic", "Family.photoslibrary"},
      {"Downloads/Disk.sparsebundle/bands/0", "Disk.sparsebundle"},
      {"Desktop/Notes.RTFD/TXT.rtf", "Notes.RTFD"},
      {"Downloads/Tool.app/Contents/MacOS/tool", "Tool.app"},
      {"Downloads/Outer.app/Contents/Frameworks/Inner.framework/Inner", "Outer.app"},
      {"Desktop/sub/Report.pages/Data/image.png", "Report.pages"},
      {"Movies/Trip.fcpbundle.mov", std::nullopt},  // a loose file beside the package
      {"Movies/Trip.fcpbundle-notes/list.txt", std::nullopt},
      {"Downloads/.app/hidden.txt", std::nullopt},  // a hidden folder, not a package
      {"Downloads/Tool.app.zip", std::nullopt},
  };
  // Gives each listed extension a row, so one added to the list is tested without a change here.
  for (std::string_view extension : kPackageExtensions) {
    rows.push_back({"Downloads/X" + std::string(extension) + "/inner.bin", "X" + std::string(extension)});
  }
  for (const PackageRow& row : rows) {
    tree.file("ann/" + row.path);
    const auto result = validate_trash_path(home(), home() + "/" + row.path);
    if (row.package) {
      EXPECT_EQ(result.error(), inside(*row.package)) << row.path;
    } else {
      // value_or turns a refusal into an empty string, so it shows up as a failed comparison
      // instead of a read of a value that is not there.
      EXPECT_EQ(result.value_or(""), home() + "/" + row.path) << row.path;
    }
  }
  // The rules' own refusals keep their messages for paths through a package.
  tree.file("ann/Documents/Old.app/Contents/x");
  // Documents is refused whatever lies in it, so the package is not mentioned.
  EXPECT_EQ(validate_trash_path(home(), home() + "/Documents/Old.app/Contents/x").error(), kFree);
  tree.dir("ann/Downloads/Tool.app/Contents/Resources");
  // A plain folder below Downloads is refused anyway, inside a package or not.
  EXPECT_EQ(validate_trash_path(home(), home() + "/Downloads/Tool.app/Contents/Resources").error(), kFree);
}

TEST(SafeUserCacheName, IgnoresAsciiCaseOnlyAndKnowsPrefixesFromSubstrings) {
  // Pairs show where a word counts: "CloudKit" is refused but "my.cloudkit" is not, while
  // "x.keychain" is refused with the word further in.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"com.example.browser", true},
      {"com.example.app", true},
      {"", false},
      {"com.apple.Safari", false},
      {"COM.APPLE.finder", false},
      {"xcom.apple", true},  // prefixes count only at the start
      {"CloudKit", false},
      {"my.cloudkit", true},
      {"FamilyCircled", false},
      {"com.example.WebMailer", false},
      {"com.example.MailHelper", false},
      {"org.messages", false},
      {"id.IDENTITY", false},
      {"calendarsync", false},
      {"AddressBookSourceSync", false},
      {"x.keychain", false},
      {"AccountPolicy", false},
      {"iCloudHelper", false},
      {"CallHistorySync", false},
      {"com.example.photos", false},
      {"xsafari", false},
      {"MA\xc4\xb0L", true},  // no Unicode folding: capital dotted I is not "i"
      {"\xff", true},         // pure name test; validation refuses such names itself
  };
  for (const auto& [name, safe] : rows) EXPECT_EQ(is_safe_user_cache_name(name), safe) << name;
}

}  // namespace
}  // namespace vardlune_lite
