/*
 * Pins the JSON record that describes the scan environment for a home folder. Tests with a fixed
 * home call scan_environment_json_for; the last two call scan_environment_json, which finds the
 * home itself, so they change HOME through ScopedEnv. One test compares the exact text, while the
 * others parse the record and check single fields or its shape.
 */
#include "commands/scan_environment.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "config/identity.h"
#include "support/json_shape.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using nlohmann::ordered_json;
using testing::ScopedEnv;

// The version is a literal here but the address comes from scanner_page_url(), so a version bump
// must be repeated in this text and an address change need not be.
std::string expected_for_ann() {
  auto row = [](std::string_view label, std::string_view permission) {
    // Doubled braces are fmt's escape for literal ones. The label is used twice, so Desktop also
    // gives the path /Users/ann/Desktop.
    return fmt::format(
        R"({{"label":"{0}","path":"/Users/ann/{0}","includedInDefaultScan":true,"macosPermission":"{1}"}})",
        label, permission);
  };
  return R"({"appShell":true,"appVersion":"0.1.0","uiUrl":")" + scanner_page_url() +
         R"(","homePath":"/Users/ann","defaultScope":"current_user_home_auto_scan",)"
         R"("browserFolderPickerRequired":false,"fullDiskAccessAutomatic":false,)"
         R"("deletionMode":"explicit_confirm_then_move_to_trash_only","protectedLocations":[)" +
         row("Desktop", "Desktop Folder") + "," + row("Documents", "Documents Folder") + "," +
         row("Downloads", "Downloads Folder") + "," + row("Pictures", "Photos and Pictures metadata") + "," +
         row("Movies", "Movies folder") + "," + row("Music", "Music folder") + "," +
         row("Library", "User Library; Full Disk Access may expose more entries") +
         R"(],"excludedSystemRoots":["/System","/Library","/Applications","/private","/usr","/bin","/sbin"]})";
}

TEST(ScanEnvironment, WholeRecordIsCompactAndInOrder) {
  // Comparing raw text catches changed key order and stray spaces, which checks on parsed fields
  // would miss.
  EXPECT_EQ(scan_environment_json_for("/Users/ann"), expected_for_ann());
  // A trailing separator stays in homePath but is never doubled in a location.
  const std::string with_slash = scan_environment_json_for("/Users/ann/");
  const auto record = ordered_json::parse(with_slash);
  EXPECT_EQ(record["homePath"], "/Users/ann/");
  for (const auto& location : record["protectedLocations"]) {
    EXPECT_EQ(location["path"], "/Users/ann/" + location["label"].get<std::string>()) << location.dump();
  }
}

// The page reads the record by the keys of tests/fixtures/environment.json.
TEST(ScanEnvironment, NamesExactlyTheKeysOfThePagesFixture) {
  EXPECT_EQ(testing::json_shape(ordered_json::parse(scan_environment_json_for("/Users/ann"))).dump(2),
            testing::json_shape(testing::read_fixture("environment.json")).dump(2));
}

TEST(ScanEnvironment, AddressAndVersionMatchTheIdentity) {
  const auto record = ordered_json::parse(scan_environment_json_for("/Users/ann"));
  const std::string url = record["uiUrl"];
  EXPECT_EQ(url, scanner_page_url());
  EXPECT_TRUE(url.starts_with("https://www.")) << url;
  EXPECT_TRUE(url.ends_with("/free-mac-storage-scanner")) << url;
  EXPECT_EQ(record["appVersion"], kAppVersion);
}

TEST(ScanEnvironment, HomeBytesThatAreNotUtf8BecomeReplacementCharacters) {
  // 0xFF never occurs in UTF-8, so that one byte becomes U+FFFD, written EF BF BD. The x after it
  // ends the hex escape; a letter from a to f would be read as part of it.
  const auto record = ordered_json::parse(scan_environment_json_for("/home/b\xFFx"));
  EXPECT_EQ(record["homePath"], "/home/b\xEF\xBF\xBDx");
  EXPECT_EQ(record["protectedLocations"][0]["path"], "/home/b\xEF\xBF\xBDx/Desktop");
}

TEST(ScanEnvironment, UsesHomeFromTheEnvironment) {
  ScopedEnv home("HOME", "/tmp/vardlune-env-home/");
  const auto first = scan_environment_json();
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first, scan_environment_json());
  const auto record = ordered_json::parse(*first);
  EXPECT_EQ(record["homePath"], "/tmp/vardlune-env-home/");
  // Index 6 is Library, the last of the seven locations, so this relies on their order.
  EXPECT_EQ(record["protectedLocations"][6]["path"], "/tmp/vardlune-env-home/Library");
}

TEST(ScanEnvironment, FallsBackToTheAccountEntryWithoutHome) {
  ScopedEnv home("HOME", "");  // restores the real value afterwards
  // Empty comes before unset because nothing in the loop sets HOME again: in the other order both
  // rounds would run without it.
  for (const bool unset : {false, true}) {
    if (unset) ::unsetenv("HOME");
    const auto json = scan_environment_json();
    ASSERT_TRUE(json.has_value()) << "unset " << unset << ": " << json.error();
    const std::string home_path = ordered_json::parse(*json)["homePath"];
    EXPECT_FALSE(home_path.empty()) << "unset " << unset;
  }
}

}  // namespace
}  // namespace vardlune_lite
