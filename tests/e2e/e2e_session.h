// One end-to-end session: a temporary home, a self-signed certificate, the
// loopback server, Xvfb on a free display and the real application, which
// opens the production page address through the server.  The test pages
// drive every command and report their checks back; the session waits for
// the last stage, takes a screenshot on the way, then stops everything.
#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace vardlune_lite::e2e {

struct SessionPaths {
  std::string app;       // the application under test (a test-hooks build)
  std::string pages;     // tests/e2e/pages
  std::string output;    // where the screenshot and the logs go
  std::string web_dist;  // the built scanner page; photographed last when present
};

struct SessionResult {
  std::string setup_error;                        // set when the session could not run at all
  std::string timeout;                            // set when a stage never reported
  std::map<std::string, nlohmann::json> reports;  // stage -> {"stage":..., "checks":[{name, ok, detail}]}
  bool app_running_at_end = false;                // after the last page, before the window is closed
  std::string close_status;                       // "exit status N" after Ctrl+W, or what went wrong
  std::string app_stdout;
  std::string app_stderr;
  std::string screenshot;          // the test page with its results (PNG), empty when none was taken
  std::string page_screenshot;     // the built scanner page in the window, when there is one
  std::string journey_screenshot;  // the built page showing the outcome of its move, when there is one
  // After the journey, the window alone at the page's two design sizes (1160x820, 900x640), when taken.
  std::vector<std::string> sized_screenshots;
  std::string root;  // the temporary folder; home is root + "/home"
  std::string home;
  std::string trash;     // $XDG_DATA_HOME/Trash
  std::string open_log;  // what the stand-in `open` was called with
};

// Starts Xvfb on a free display; the child and the display name (":N").
std::expected<std::pair<ChildProcess, std::string>, std::string> start_xvfb(const std::string& log);

// The application's environment for a session in `root` (home at root/home,
// stand-in tools in root/bin first on PATH) on `display`, served by the
// loopback server on `port`.
std::vector<std::string> app_environment(const std::string& root, const std::string& display, int port);

// Photographs the window at the page's two design sizes (900x640, then back
// to 1160x820, the size it has when called) as OUTPUT/NAME-WxH.png; the files taken.
std::vector<std::string> photograph_window_sizes(const std::string& display, const std::string& output,
                                                 const std::string& name);

// Runs the whole session; the temporary folder stays until remove_session_root().
SessionResult run_session(const SessionPaths& paths);
void remove_session_root(const SessionResult& result);

// The stages the pages report, in order.
inline constexpr const char* kStages[] = {"frame", "main", "foreign", "plain", "port", "userinfo", "bare"};

// After them, when the scanner page is built: the journey through it, which
// reports "scanner-page" as it opens and then its own checks.
inline constexpr const char* kJourneyStage = "journey";

}  // namespace vardlune_lite::e2e
