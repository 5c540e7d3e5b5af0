// The application as users get it: vardlune-lite as packaged, started with a
// user's environment and nothing else (no test settings), on a home of its
// own under Xvfb.  The vendor's site cannot be reached from here, so the
// window shows the application's own page for a failed load; the
// application must still come up, stay up, say nothing and quit cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "config/identity.h"
#include "e2e_session.h"
#include "test_site.h"
#include "window_pages.h"
#include "window_session.h"
#include "x_input.h"
#include "x_window.h"

namespace vardlune_lite::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vardlune_lite::testing::TempTree;

// VARDLUNE_E2E_RELEASE_UNDER_TEST runs the same checks against another file.
const std::string kReleaseApp = std::getenv("VARDLUNE_E2E_RELEASE_UNDER_TEST")
                                    ? std::getenv("VARDLUNE_E2E_RELEASE_UNDER_TEST")
                                    : VARDLUNE_E2E_RELEASE_APP;
const std::string kHooksApp = VARDLUNE_E2E_APP;
// VARDLUNE_E2E_APP_UNDER_TEST runs the ending checks against another twin.
const std::string kTwinUnderTest = std::getenv("VARDLUNE_E2E_APP_UNDER_TEST")
                                       ? std::getenv("VARDLUNE_E2E_APP_UNDER_TEST")
                                       : VARDLUNE_E2E_APP;
constexpr int kContentWidth = 1160;
constexpr int kContentHeight = 820;

// What a desktop session hands a program it starts: no test settings.
std::vector<std::string> user_environment(const TempTree& root, const std::string& display) {
  const char* path = std::getenv("PATH");
  return {"HOME=" + root.path("home"), "XDG_RUNTIME_DIR=" + root.path("runtime"), "DISPLAY=" + display,
          "LANG=C.UTF-8", "PATH=" + root.path("bin") + ":" + (path ? path : "/usr/bin:/bin")};
}

// The ways a user, the desktop or the system ends the application.
enum class Ending { CtrlQ, CloseWindow, Sigterm, Sigint, Sighup };

std::string ending_name(Ending how) {
  switch (how) {
    case Ending::CtrlQ:
      return "CtrlQ";
    case Ending::CloseWindow:
      return "CloseWindow";
    case Ending::Sigterm:
      return "Sigterm";
    case Ending::Sigint:
      return "Sigint";
    case Ending::Sighup:
      return "Sighup";
  }
  return "?";
}

void PrintTo(Ending how, std::ostream* out) { *out << ending_name(how); }

// Ends the application on `display` (process `pid`, window `window`) the way
// `how` says; empty, or what went wrong.
std::string end_application(Ending how, const std::string& display, pid_t pid, unsigned long window) {
  std::expected<void, std::string> done;
  switch (how) {
    case Ending::CtrlQ:
      done = press_chord(display, 800, 600, {"Control_L", "q"});
      break;
    case Ending::CloseWindow:
      done = ask_window_to_close(display, window);
      break;
    case Ending::Sigterm:
      ::kill(pid, SIGTERM);
      break;
    case Ending::Sigint:
      ::kill(pid, SIGINT);
      break;
    case Ending::Sighup:
      ::kill(pid, SIGHUP);
      break;
  }
  return done ? "" : done.error();
}

// One start of the packaged application on `root`'s home.
class ReleaseStart {
 public:
  explicit ReleaseStart(const TempTree& root) : root_(root) {}
  ~ReleaseStart() {
    if (app_) app_->stop();
    if (xvfb_) xvfb_->stop();
  }

  std::expected<void, std::string> start(const std::string& name) {
    out_ = window_output() + "/release-" + name;
    auto xvfb = start_xvfb(out_ + ".xvfb.log");
    if (!xvfb) return std::unexpected(xvfb.error());
    xvfb_.emplace(std::move(xvfb->first));
    display_ = xvfb->second;
    auto app = ChildProcess::start({.argv = {kReleaseApp},
                                    .env = user_environment(root_, display_),
                                    .stdout_file = out_ + ".stdout",
                                    .stderr_file = out_ + ".stderr"});
    if (!app) return std::unexpected(app.error());
    app_.emplace(std::move(*app));
    return {};
  }

  // The window, once it is shown; nullopt when the application died first
  // or `timeout` passed.
  std::optional<FoundWindow> wait_for_window(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto found = find_window(display_, "Vardlune Lite")) return found;
      if (app_->wait_for_exit(200ms)) return std::nullopt;
    }
    return std::nullopt;
  }

  bool running() { return !app_->wait_for_exit(0ms).has_value(); }
  // "is running", or how it ended.
  std::string state() {
    const auto status = app_->wait_for_exit(0ms);
    return !status       ? "is running"
           : *status < 0 ? "ended by signal " + std::to_string(-*status)
                         : "ended with status " + std::to_string(*status);
  }
  std::optional<int> wait_for_exit(std::chrono::seconds timeout) { return app_->wait_for_exit(timeout); }
  std::string end(Ending how, unsigned long window) {
    return end_application(how, display_, app_->pid(), window);
  }
  std::string printed() const { return read_file_text(out_ + ".stdout") + read_file_text(out_ + ".stderr"); }
  std::vector<std::string> photograph(const std::string& name) {
    return photograph_window_sizes(display_, window_output(), name);
  }

 private:
  const TempTree& root_;
  std::string out_;
  std::string display_;
  std::optional<ChildProcess> xvfb_;
  std::optional<ChildProcess> app_;
};

// Comes up on `root`'s home, shows the window at its size, is still running
// 10 s later, says nothing, and quits with status 0 the way `how` says.
// The site cannot be reached from here: the window shows the application's
// own page, photographed at both design sizes when `photograph` is set.
void expect_comes_up_and_quits(const TempTree& root, const std::string& name, Ending how,
                               bool photograph = false) {
  ReleaseStart start(root);
  ASSERT_TRUE(start.start(name).has_value());
  const auto window = start.wait_for_window(90s);
  ASSERT_TRUE(window.has_value()) << "no window; the application " << start.state() << ". It printed:\n"
                                  << start.printed();
  // The in-window menu bar adds its height above the page's content.
  EXPECT_EQ(window->width, kContentWidth);
  EXPECT_GE(window->height, kContentHeight);
  EXPECT_LE(window->height, kContentHeight + 60);
  std::this_thread::sleep_for(10s);
  if (photograph) {
    const auto shots = start.photograph("release-offline");
    EXPECT_EQ(shots.size(), 2u);
    for (const auto& shot : shots) {
      std::printf("screenshot: %s\n", shot.c_str());
      EXPECT_GT(try_again_pixels(shot), 1000) << shot << " does not show the application's own page";
    }
  }
  ASSERT_TRUE(start.running()) << "within 10 s of showing its window the application " << start.state()
                               << ". It printed:\n"
                               << start.printed();
  EXPECT_EQ(start.end(how, window->id), "");
  EXPECT_EQ(start.wait_for_exit(20s), 0);
  EXPECT_EQ(start.printed(), "");
}

TEST(ReleaseApp, ComesUpOnAFreshHomeAndAgainOnTheSameHome) {
  TempTree root;
  prepare_root(root);
  {
    SCOPED_TRACE("first start, Ctrl+Q");
    expect_comes_up_and_quits(root, "fresh", Ending::CtrlQ, true);
  }
  ASSERT_TRUE(fs::exists(root.path("home/.local/share"))) << "the web data lives below the home";
  {
    SCOPED_TRACE("second start on the same home, closing the window");
    expect_comes_up_and_quits(root, "again", Ending::CloseWindow);
  }
}

// The folder below which the web view keeps its service worker registrations,
// and what it holds: files, as path -> size.
std::vector<std::pair<std::string, std::uintmax_t>> worker_storage(const std::string& home) {
  std::vector<std::pair<std::string, std::uintmax_t>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home + "/.local/share", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (path.find("serviceworkers") == std::string::npos || !it->is_regular_file()) continue;
    files.emplace_back(path.substr(home.size()), it->file_size());
  }
  std::ranges::sort(files);
  return files;
}

bool holds_registration(const std::string& home) {
  for (const auto& [path, size] : worker_storage(home)) {
    const std::string text = read_file_text(home + path);
    if (text.find("/worker.js") != std::string::npos) return true;
  }
  return false;
}

TEST(ReleaseApp, RemovesAServiceWorkerStoredByAnEarlierRun) {
  TempTree root;
  prepare_root(root);
  {
    SCOPED_TRACE("an earlier run registers a worker (the test-hooks build on the loopback server)");
    WindowSession session;
    auto started = session.start({kHooksApp, root.root(), window_output(), serve_worker_registration});
    ASSERT_TRUE(started.has_value()) << started.error();
    const auto report = session.wait_for("registered", 90s);
    ASSERT_TRUE(report.has_value()) << "the worker was never registered";
    ASSERT_EQ(failed_checks(*report), "");
    ASSERT_EQ(session.close(), "exit status 0");
  }
  const std::string home = root.path("home");
  ASSERT_TRUE(holds_registration(home)) << "no stored registration found below " << home << "/.local/share";
  // Ended as the desktop ends a session: by SIGTERM, which it must take as Quit.
  expect_comes_up_and_quits(root, "after-worker", Ending::Sigterm);
  EXPECT_FALSE(holds_registration(home))
      << "the stored registration survived the packaged application's start";
}

// However the application ends while scans run, every `du` it started ends
// with it.  Starting a scan takes a page of the scanner site, which here
// only the test-hooks twin can be shown (through its network hook, the one
// file in which it differs); how the application ends is the same code in
// both.

constexpr const char* kStartScans = R"JS(
'use strict';
E2E.run('scanning', async () => {
  const api = await E2E.waitForInterface();
  E2E.check('the interface is injected', !!api);
  if (!api) return;
  // Never answered: the application ends while they run.
  for (let i = 0; i < 2; i++) api.invoke('scan_default_locations', {}).catch(() => undefined);
}, null);
)JS";

// Still running the stand-in's last command, "sleep 7.654": by its command
// line, so that a number reused by another process is never taken for it
// (and a zombie, which has none, counts as ended).
bool is_stand_in_du(pid_t pid) {
  const std::string cmdline = read_file_text("/proc/" + std::to_string(pid) + "/cmdline");
  return cmdline == std::string(
                        "sleep\0"
                        "7.654\0",
                        12);
}

std::vector<pid_t> running_stand_ins(const std::string& pid_file) {
  std::vector<pid_t> running;
  std::istringstream in(read_file_text(pid_file));
  for (long pid = 0; in >> pid;) {
    if (is_stand_in_du(static_cast<pid_t>(pid))) running.push_back(static_cast<pid_t>(pid));
  }
  return running;
}

class ReleaseAppEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ReleaseAppEnding, LeavesNoDuRunning) {
  TempTree root;
  prepare_root(root);
  for (int i = 0; i < 60; ++i) root.dir("home/p" + std::to_string(i) + "/node_modules");
  const std::string pid_file = root.path("du-pids");
  root.write("bin/du", "#!/bin/sh\necho $$ >> '" + pid_file + "'\nexec sleep 7.654\n");
  ::chmod(root.path("bin/du").c_str(), 0755);
  const std::string output = window_output() + "/ending-" + ending_name(GetParam());
  fs::create_directories(output);

  WindowSession session;
  auto started =
      session.start({kTwinUnderTest, root.root(), output, [](const HttpRequest& r) -> HttpResponse {
                       if (auto shared = shared_files(r)) return *shared;
                       if (r.path == kScannerPagePath) return page(page_with("scans", kStartScans));
                       return {404, "text/plain", "not found"};
                     }});
  ASSERT_TRUE(started.has_value()) << started.error();
  const auto report = session.wait_for("scanning", 90s);
  ASSERT_TRUE(report.has_value()) << "the page never started its scans";
  ASSERT_EQ(failed_checks(*report), "");
  for (int i = 0; i < 200 && running_stand_ins(pid_file).empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(running_stand_ins(pid_file).empty()) << "no du started";

  EXPECT_EQ(end_application(GetParam(), session.display(), session.app_pid(), session.window_id()), "");
  EXPECT_EQ(session.wait_for_exit(20s), "exit status 0");
  // A killed du takes a moment to go.
  std::vector<pid_t> left = running_stand_ins(pid_file);
  for (int i = 0; i < 40 && !left.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    left = running_stand_ins(pid_file);
  }
  EXPECT_EQ(left.size(), 0u) << "du still running after the application ended";
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  EXPECT_EQ(session.app_stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ReleaseAppEnding,
                         ::testing::Values(Ending::Sigterm, Ending::Sigint, Ending::Sighup, Ending::CtrlQ,
                                           Ending::CloseWindow),
                         [](const auto& row) { return ending_name(row.param); });

TEST(ReleaseApp, StartWithoutDisplayFailsWithStatus101) {
  const std::string err = window_output() + "/release-no-display.stderr";
  fs::create_directories(window_output());
  auto app = ChildProcess::start({.argv = {kReleaseApp},
                                  .env = std::vector<std::string>{"HOME=/nonexistent", "PATH=/usr/bin:/bin"},
                                  .stderr_file = err});
  ASSERT_TRUE(app.has_value()) << app.error();
  EXPECT_EQ(app->wait_for_exit(std::chrono::seconds(30)), 101);
  const std::string text = read_file_text(err);
  EXPECT_TRUE(text.starts_with("error while running Vardlune Lite: ")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace vardlune_lite::e2e
