// End-to-end: the real application in a real window under Xvfb, on the
// production page address served from a loopback server.  The pages run the
// checks inside the window and report them; the tests below read those
// reports and the files the commands touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "child_process.h"
#include "commands/system_settings.h"
#include "e2e_session.h"
#include "test_site.h"

namespace vardlune_lite::e2e {
namespace {

namespace fs = std::filesystem;

const SessionPaths kPaths{VARDLUNE_E2E_APP, VARDLUNE_E2E_PAGES, VARDLUNE_E2E_OUTPUT, VARDLUNE_E2E_WEB_DIST};

// Set by SetUp() before the first test and pointing into the environment object, so it is valid in
// all tests.
SessionResult* g_session = nullptr;

// Runs one session for the whole test program; the tests only examine what it left. A failed setup
// does not stop the run here: the tests report it through setup_error.
class SessionEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    result_ = run_session(kPaths);
    g_session = &result_;
    for (const auto* shot : {&result_.screenshot, &result_.page_screenshot, &result_.journey_screenshot}) {
      if (!shot->empty()) std::printf("screenshot: %s\n", shot->c_str());
    }
  }
  // The folder must last until here, because tests open files in the home and the Trash.
  void TearDown() override { remove_session_root(result_); }

 private:
  SessionResult result_;
};

// Registered while the program's globals are initialised, before the tests run; googletest takes
// ownership of the object, so it is not deleted here.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

// Every check a page made, one assertion each, named by stage and check.
void expect_stage_passed(const std::string& stage) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the file checks after
  // a call still run.
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  const auto it = g_session->reports.find(stage);
  ASSERT_NE(it, g_session->reports.end()) << "stage " << stage << " never reported. " << g_session->timeout;
  // A report without "checks" gets a null here, which the next line refuses along with an empty
  // list: a page that checked nothing doesn't pass.
  const auto& checks = it->second["checks"];
  ASSERT_TRUE(checks.is_array() && !checks.empty()) << stage;
  for (const auto& check : checks) {
    EXPECT_TRUE(check.value("ok", false))
        << stage << " (" << it->second.value("origin", "") << "): " << check.value("name", "?") << ": "
        << check.value("detail", "");
  }
}

TEST(EndToEnd, ScannerPageCallsEveryCommandAndBuiltIn) { expect_stage_passed("main"); }

TEST(EndToEnd, CrossOriginFrameGetsNoInterfaceAndMovesNothing) {
  expect_stage_passed("frame");
  EXPECT_TRUE(fs::exists(g_session->home + "/Downloads/iframe-target.txt"));
}

TEST(EndToEnd, PagesOfOtherOriginsAreRefused) {
  for (const char* stage : {"foreign", "plain", "port", "userinfo"}) expect_stage_passed(stage);
  EXPECT_TRUE(fs::exists(g_session->home + "/Downloads/foreign-target.txt"));
}

TEST(EndToEnd, HostWithoutWwwIsGranted) { expect_stage_passed("bare"); }

TEST(EndToEnd, ConfirmedMoveLandsInTheTrashAndNothingElseMoves) {
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  EXPECT_FALSE(fs::exists(g_session->home + "/Downloads/old-installer.dmg"));
  const std::string trashed = g_session->trash + "/files/old-installer.dmg";
  // Must stop here when the file is missing, because file_size would throw. The 4096 bytes are the
  // size build_home() gave the file.
  ASSERT_TRUE(fs::exists(trashed));
  EXPECT_EQ(fs::file_size(trashed), 4096u);
  const std::string info = read_file_text(g_session->trash + "/info/old-installer.dmg.trashinfo");
  EXPECT_NE(info.find("Path=" + g_session->home + "/Downloads/old-installer.dmg"), std::string::npos) << info;
  EXPECT_TRUE(fs::exists(g_session->home + "/Downloads/keep-me.txt"));
}

// The session waits for the journey on the same index.html, so the skipped test and the expected
// file list follow what really ran.
bool has_real_page() { return fs::is_regular_file(kPaths.web_dist + "/index.html"); }

// The built page, driven by the names on its controls: scan, pick one
// download in the Files table, review, confirm; the file lands in the Trash.
TEST(EndToEnd, JourneyThroughTheScannerPageMovesThePickedDownloadToTheTrash) {
  if (!has_real_page())
    GTEST_SKIP() << "no built scanner page in " << kPaths.web_dist << " (cd web && npm run build)";
  expect_stage_passed(kJourneyStage);
  const std::string home_file = g_session->home + "/Downloads/journey-archive.zip";
  EXPECT_FALSE(fs::exists(home_file));
  const std::string trashed = g_session->trash + "/files/journey-archive.zip";
  ASSERT_TRUE(fs::exists(trashed));
  EXPECT_EQ(fs::file_size(trashed), 1024u * 1024u);
  const std::string info = read_file_text(g_session->trash + "/info/journey-archive.zip.trashinfo");
  EXPECT_TRUE(info.starts_with("[Trash Info]\n")) << info;
  // The newlines on both sides pin a whole line, so a longer path that merely starts the same
  // doesn't match.
  EXPECT_NE(info.find("\nPath=" + home_file + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
  EXPECT_FALSE(g_session->page_screenshot.empty()) << "the page was not photographed as it opened";
  EXPECT_FALSE(g_session->journey_screenshot.empty()) << "the outcome was not photographed";
  EXPECT_EQ(g_session->sized_screenshots.size(), 2u)
      << "the window was not photographed at 900x640 and 1160x820";
  for (const auto& shot : g_session->sized_screenshots) std::printf("screenshot: %s\n", shot.c_str());
}

TEST(EndToEnd, NothingButTheConfirmedMoveChangesTheHome) {
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  // The web view's own data lives in the dot folders; everything else is ours.
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(g_session->home); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), g_session->home).string();
    // Only dot entries directly in the home match, since deeper ones begin with the name of their
    // parent: ".local/share/Trash" is never entered, while "Documents/.x" would be listed and fail
    // the comparison.
    if (relative.starts_with('.')) {
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files.insert(relative);
    }
  }
  // Comparing whole sets finds missing files as well as extra ones. old-installer.dmg is absent
  // because the session moved it; the archive is added below only if no journey was there to move
  // it.
  std::set<std::string> expected{"Documents/report.pdf",
                                 "Downloads/foreign-target.txt",
                                 "Downloads/iframe-target.txt",
                                 "Downloads/keep-me.txt",
                                 "Library/Caches/com.example.viewer/cache.db",
                                 "Movies/holiday.mov",
                                 "Projects/site/node_modules/left-pad/index.js"};
  if (!has_real_page()) expected.insert("Downloads/journey-archive.zip");
  EXPECT_EQ(files, expected);
}

TEST(EndToEnd, FullDiskAccessGoesThroughOpen) {
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  EXPECT_EQ(read_file_text(g_session->open_log), std::string(kFullDiskAccessUrl) + "\n");
}

TEST(EndToEnd, WindowStaysOpenAndTheApplicationPrintsNothing) {
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  EXPECT_TRUE(g_session->app_running_at_end) << "the window closed or the application died";
  EXPECT_EQ(g_session->app_stdout, "");
  // Standard error is searched for these messages instead of being compared with nothing, so other
  // output there is tolerated.
  for (const char* ours :
       {"Failed to setup app", "error while running", "context failed", "unable to create"}) {
    EXPECT_EQ(g_session->app_stderr.find(ours), std::string::npos) << g_session->app_stderr;
  }
  EXPECT_FALSE(g_session->screenshot.empty()) << "no screenshot was taken";
}

TEST(EndToEnd, CloseWindowShortcutClosesTheWindowAndQuits) {
  ASSERT_TRUE(g_session->setup_error.empty()) << g_session->setup_error;
  // Any other value tells what happened: another exit status, an error of the key press, "still
  // running" after 20 seconds, or nothing when the application had already ended.
  EXPECT_EQ(g_session->close_status, "exit status 0");
}

}  // namespace
}  // namespace vardlune_lite::e2e
