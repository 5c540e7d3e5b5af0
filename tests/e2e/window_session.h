// A bare end-to-end run for the window's own behaviour: the real
// application under Xvfb on a home of the test's choosing, with the pages
// the test serves at the production addresses.  Pages report stages the
// same way as in the main session (POST /e2e-report); the test waits for
// them, types and clicks into the window, and reads what the application
// printed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "loopback_server.h"

namespace vardlune_lite::e2e {

struct WindowRun {
  std::string app;     // the application under test (a test-hooks build)
  std::string root;    // holds home/, bin/, runtime/ and the certificate
  std::string output;  // logs of this run
  HttpHandler pages;   // everything but the reports
  // false: the application is not told to trust the server's throw-away
  // certificate, as it would meet an intercepting network.
  bool trusted_certificate = true;
};

class WindowSession {
 public:
  ~WindowSession();

  // Starts the server, Xvfb and the application.
  std::expected<void, std::string> start(WindowRun run);

  // The report of `stage`, once it arrives within `timeout`.
  std::optional<nlohmann::json> wait_for(const std::string& stage, std::chrono::seconds timeout);
  bool reported(const std::string& stage);

  const std::string& display() const { return display_; }
  // The application's top-level window, as X knows it; 0 when there is none.
  unsigned long window_id() const;

  // A left click at (x, y) on the screen, as a user would make it.
  std::expected<void, std::string> click(int x, int y) const;
  // Presses the keys of `chord` with the pointer over the window's middle.
  std::expected<void, std::string> press(const std::vector<std::string>& chord) const;
  // Kills (SIGKILL) the application's web page processes, as a crash would
  // end them; how many there were.
  int kill_page_processes() const;
  // CONNECT tunnels the server has opened for the application so far.
  int tunnels_opened() const { return server_ ? server_->tunnels_opened() : 0; }
  // Resizes the top-level window the way a window manager would let a user.
  std::expected<void, std::string> resize(int width, int height) const;

  // Closes the window by its shortcut and waits for the application to end;
  // "exit status N", or what went wrong.
  std::string close();
  // The application's process id; -1 before it started.
  pid_t app_pid() const { return app_ ? app_->pid() : -1; }
  // Waits up to `timeout` for the application to end: "exit status N",
  // "signal N" or "still running".
  std::string wait_for_exit(std::chrono::seconds timeout);
  std::string app_stderr() const;

 private:
  WindowRun run_;
  std::unique_ptr<LoopbackServer> server_;
  std::optional<ChildProcess> xvfb_;
  std::optional<ChildProcess> app_;
  std::string display_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, nlohmann::json> reports_;
};

// Every check of a report that failed, one line each; empty when all passed.
std::string failed_checks(const nlohmann::json& report);

}  // namespace vardlune_lite::e2e
