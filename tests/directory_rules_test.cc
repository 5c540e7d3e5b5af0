/*
 * Pins down which folders a scan enters (Descend), sizes as a whole (Measure) or leaves alone
 * (Skip), using tables of home-relative paths. classify turns each path into the two arguments of
 * directory_action, and the result is compared with the row. Each row is judged by itself, so a
 * folder is only met in a real walk if the rows for its parents say Descend.
 */
#include "rules/directory_rules.h"

#include <gtest/gtest.h>

#include "base/locations.h"

namespace vardlune_lite {
namespace {

using enum DirectoryAction;

// Classifies a home-relative path the way the walk does: its own name plus
// its component list.
DirectoryAction classify(std::string_view relative) {
  // For "Library/Caches" the full path is "/Users/ann/Library/Caches", the name passed on is
  // "Caches", and the components are those below "/Users/ann". Both arguments must describe the
  // same folder.
  const Components parts = relative_parts("/Users/ann", "/Users/ann/" + std::string(relative));
  return directory_action(last_component(relative), parts);
}

// The default depends on the place: an unlisted folder under Documents is entered, while an
// unlisted one under Library or .gradle is skipped. Below a measured folder the answer can be
// Skip, as with Library/Logs and Library/Logs/x, since the parent's size already covers it. When a
// rule changes, check the parent, the folder and a sibling together.
TEST(DirectoryRules, TableOfPaths) {
  const struct {
    const char* path;
    DirectoryAction want;
  } rows[] = {
      {"Documents", Descend},
      {"Documents/Reports/2024", Descend},
      {"src/app/Build", Descend},  // name rules are case-sensitive
      {"src/app/build", Measure},
      {"src/app/node_modules", Measure},
      {".git", Measure},
      {"code/.svn", Skip},
      {"Pictures/.DS_Store", Skip},
      {"Pictures/Photos Library.photoslibrary", Measure},
      {"Library", Descend},
      {"Library/Preferences", Skip},
      {"Library/Logs", Measure},
      {"Library/Logs/x", Skip},
      {"Library/Caches", Descend},
      {"Library/Caches/com.example.app", Measure},
      {"Library/Caches/com.apple.Safari", Skip},
      {"Library/Caches/com.example.MailHelper", Skip},
      {"Library/Caches/com.example.app/deeper", Skip},
      {"Library/Messages", Descend},
      {"Library/Messages/Attachments", Measure},
      {"Library/Messages/chat.db-wal", Skip},
      {"Library/Developer", Descend},
      {"Library/Developer/Xcode", Descend},
      {"Library/Developer/Xcode/DerivedData", Measure},
      {"Library/Developer/Xcode/iOS DeviceSupport", Measure},
      {"Library/Developer/Xcode/My Simulator Caches", Measure},
      {"Library/Developer/Xcode/Products", Skip},
      {"Library/Developer/CoreSimulator", Measure},
      {"Library/Developer/Toolchains", Skip},
      {"Library/Containers", Descend},
      {"Library/Containers/com.docker.docker", Descend},
      {"Library/Containers/com.docker.docker/Data/vms", Descend},
      {"Library/Containers/com.apple.mail", Skip},
      {"Library/Group Containers/group.com.docker", Descend},
      {"Library/Group Containers/group.com.apple.notes", Skip},
      {"Library/Application Support", Descend},
      {"Library/Application Support/Code/User", Descend},
      {"Library/Application Support/Code/node_modules", Measure},
      {"Library/Application Support/Slack", Skip},
      {".gradle", Descend},
      {".gradle/caches", Measure},
      {".gradle/wrapper", Skip},
      {".npm", Descend},
      {".npm/_cacache", Skip},
      {".ssh", Skip},
      {".ssh/keys", Skip},
      {".bun", Descend},
      {".bun/install", Descend},
      {".bun/install/cache", Measure},
      {".bun/bin", Skip},
      {".cache", Descend},
      {".cache/go-build", Measure},
      {".cache/pip", Skip},
      {".gemini/antigravity-browser-profile/Default/Cache", Descend},
      {".gemini/antigravity-browser-profile/Default/Cache/Cache_Data", Measure},
      {".gemini/antigravity-browser-profile/Default/GPUCache", Measure},
      {".gemini/tmp", Descend},
  };
  for (const auto& row : rows) EXPECT_EQ(classify(row.path), row.want) << row.path;
}

// Phone backups, game libraries and Xcode previews are reached by walking only
// the chain of parents that leads to them.
TEST(DirectoryRules, DeepMeasuredFoldersAreReachable) {
  // Each group of three holds a parent to enter, the child to measure and a sibling to skip. The
  // sibling shows that opening the parent does not open everything in it.
  const struct {
    const char* path;
    DirectoryAction want;
  } rows[] = {
      {"Library/Application Support/MobileSync", Descend},
      {"Library/Application Support/MobileSync/Backup", Measure},
      {"Library/Application Support/MobileSync/Other", Skip},
      {"Library/Application Support/Steam", Descend},
      {"Library/Application Support/Steam/steamapps", Measure},
      {"Library/Application Support/Steam/logs", Skip},
      {"Library/Developer/Xcode/UserData", Descend},
      {"Library/Developer/Xcode/UserData/Previews", Measure},
      {"Library/Developer/Xcode/UserData/KeyBindings", Skip},
  };
  for (const auto& row : rows) EXPECT_EQ(classify(row.path), row.want) << row.path;
}

// A name that is not valid UTF-8 keeps its place as lossy text: it matches
// no listed name, so it cannot smuggle its contents into the scope.
TEST(DirectoryRules, InvalidUtf8NamesStayOutOfTheScope) {
  // The byte FF never occurs in UTF-8. The third row shows that a listed name such as Caches does
  // not count below an unlisted parent. Documents has no list to match, so the odd name is entered
  // there like any other.
  EXPECT_EQ(classify(".\xFF"), Skip);
  EXPECT_EQ(classify("Library/\xFF"), Skip);
  EXPECT_EQ(classify("Library/\xFF/Caches"), Skip);
  EXPECT_EQ(classify("Documents/\xFF"), Descend);
}

}  // namespace
}  // namespace vardlune_lite
