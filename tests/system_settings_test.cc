/*
 * Tests the call that opens the settings pane by putting a fake `open` first on PATH. The script's
 * exit, its absence or its recorded arguments then show how results are mapped and what was
 * passed.
 */
#include "commands/system_settings.h"

#include <gtest/gtest.h>

#include "support/file_facts.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::StubPath;
using testing::TempTree;

TEST(SystemSettings, MapsHowOpenEnded) {
  const struct {
    std::string script;
    std::string failure;  // empty: success
  } cases[] = {
      {"exit 0", ""},
      {"exit 1", "System Settings exited with status exit status: 1"},
      {"exit 255", "System Settings exited with status exit status: 255"},
      {"kill -9 $$", "System Settings exited with status signal: 9 (SIGKILL)"},
  };
  // One folder serves all the cases, as each stub call overwrites the previous script. In the last
  // case the shell kills itself, giving a signal instead of an exit code.
  StubPath stubs;
  for (const auto& c : cases) {
    stubs.stub("open", c.script);
    const auto result = open_full_disk_access_settings();
    if (c.failure.empty()) {
      EXPECT_TRUE(result.has_value()) << c.script << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.script;
      EXPECT_EQ(result.error(), c.failure) << c.script;
    }
  }
}

TEST(SystemSettings, ReportsOpenMissingFromPath) {
  StubPath stubs;
  // Without this, an `open` elsewhere on PATH could run.
  stubs.isolate();
  const auto result = open_full_disk_access_settings();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "failed to open System Settings: No such file or directory (os error 2)");
}

TEST(SystemSettings, PassesOnlyThePaneAddress) {
  StubPath stubs;
  TempTree tree;
  const std::string record = tree.path("args");
  // Each argument is written with a NUL after it, so an extra argument or a split one would change
  // the record.
  stubs.stub("open", "printf '%s\\0' \"$@\" > '" + record + "'");

  ASSERT_TRUE(open_full_disk_access_settings().has_value());

  const std::string url = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
  EXPECT_EQ(url.size(), 72u);
  EXPECT_EQ(testing::read_file(record), url + '\0');
}

}  // namespace
}  // namespace vardlune_lite
