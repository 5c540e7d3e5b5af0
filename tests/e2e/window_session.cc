/*
 * Runs the application on its own Xvfb display against a loopback server and lets a test steer and
 * watch it. Pages post their results to /e2e-report; the server's connection threads file them by
 * stage under mutex_, and wait_for sleeps on changed_ until the wanted stage is there. Input goes
 * to the display over X, while the application's end is read from its child process. start() must
 * have succeeded before the other calls are of use.
 */
#include "window_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fmt/format.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>

#include "e2e_session.h"
#include "test_site.h"
#include "x_input.h"
#include "x_window.h"

namespace vardlune_lite::e2e {
using nlohmann::json;

// The application goes first, so that it does not lose its display while still running. Either may
// be absent when start() failed part way.
WindowSession::~WindowSession() {
  if (app_) app_->stop();
  if (xvfb_) xvfb_->stop();
}

std::expected<void, std::string> WindowSession::start(WindowRun run) {
  // Stored before the server starts, because the handler reads run_.pages through `this` from the
  // connection threads.
  run_ = std::move(run);
  std::vector<std::string> hosts = vendor_hosts();
  hosts.push_back("evil.example");
  if (auto cert = make_test_certificate(run_.root, hosts); !cert) return std::unexpected(cert.error());
  server_ = std::make_unique<LoopbackServer>(
      [this](const HttpRequest& request) -> HttpResponse {
        if (request.method == "POST" && request.path == "/e2e-report") {
          // With exceptions off, malformed JSON gives a discarded value, which is not an object
          // and so gets the 400 below.
          auto report = json::parse(request.body, nullptr, false);
          if (!report.is_object() || !report.contains("stage") || !report["stage"].is_string()) {
            return {400, "text/plain", "bad report"};
          }
          // Copied out before `report` is moved into the map. A second report for the same stage
          // replaces the first.
          const std::string stage = report["stage"].get<std::string>();
          std::lock_guard lock(mutex_);
          reports_[stage] = std::move(report);
          changed_.notify_all();
          return {200, "text/plain", "ok"};
        }
        // Called without mutex_ held, so `pages` may run on several threads at once and must guard
        // its own state.
        return run_.pages(request);
      },
      run_.root + "/cert.pem", run_.root + "/key.pem");
  if (auto started = server_->start(); !started) return std::unexpected("server: " + started.error());
  auto xvfb = start_xvfb(run_.output + "/xvfb.log");
  if (!xvfb) return std::unexpected(xvfb.error());
  xvfb_.emplace(std::move(xvfb->first));
  display_ = xvfb->second;
  auto environment = app_environment(run_.root, display_, server_->port());
  if (!run_.trusted_certificate) {
    // The prefix covers both VARDLUNE_TEST_CERT and VARDLUNE_TEST_CERT_HOSTS; the proxy entry
    // stays, so requests still reach the server.
    std::erase_if(environment,
                  [](const std::string& entry) { return entry.starts_with("VARDLUNE_TEST_CERT"); });
  }
  auto app = ChildProcess::start({.argv = {run_.app},
                                  .env = std::move(environment),
                                  .stdout_file = run_.output + "/app.stdout",
                                  .stderr_file = run_.output + "/app.stderr"});
  if (!app) return std::unexpected(app.error());
  app_.emplace(std::move(*app));
  return {};
}

std::optional<json> WindowSession::wait_for(const std::string& stage, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so a stage reported earlier returns at once. The
  // report stays in the map and can be fetched again.
  if (!changed_.wait_for(lock, timeout, [&] { return reports_.contains(stage); })) return std::nullopt;
  return reports_[stage];
}

bool WindowSession::reported(const std::string& stage) {
  std::lock_guard lock(mutex_);
  return reports_.contains(stage);
}

unsigned long WindowSession::window_id() const {
  const auto found = find_window(display_, "Vardlune Lite");
  return found ? found->id : 0;
}

std::expected<void, std::string> WindowSession::click(int x, int y) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return std::unexpected("cannot open display " + display_);
  // Screen -1 means the one the pointer is on, and x and y count from that screen's corner, not
  // the window's. XSync makes the server handle the motion before the press arrives.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return {};
}

int WindowSession::kill_page_processes() const {
  if (!app_) return 0;
  int killed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    // "pid (comm) state ppid ...": the name is cut to 15 characters.
    const std::string stat = read_file_text(entry.path().string() + "/stat");
    // The name may itself hold spaces or parentheses, so it runs from the first " (" to the last
    // ") ". From "812 (WebKitWebProces) S 790" come pid 812, that name and parent 790. Entries
    // without a readable stat give empty text and are skipped.
    const auto open = stat.find(" (");
    const auto close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string name = stat.substr(open + 2, close - open - 2);
    int parent = 0;
    // Only direct children of this session's application qualify, which spares web processes
    // belonging to other programs.
    if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &parent) != 1 || parent != app_->pid()) continue;
    if (!name.starts_with("WebKitWebProces")) continue;
    if (::kill(std::stoi(stat.substr(0, open)), SIGKILL) == 0) ++killed;
  }
  return killed;
}

std::expected<void, std::string> WindowSession::press(const std::vector<std::string>& chord) const {
  return press_chord(display_, 800, 600, chord);
}

// Success means the X server has handled the request; the application may still be laying out its
// page.
std::expected<void, std::string> WindowSession::resize(int width, int height) const {
  const unsigned long window = window_id();
  if (!window) return std::unexpected("no window named Vardlune Lite");
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return std::unexpected("cannot open display " + display_);
  XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d, False);
  XCloseDisplay(d);
  return {};
}

// The result is an ending as wait_for_exit words it, or the error from pressing the keys; "exit
// status 0" is the good case.
std::string WindowSession::close() {
  if (!app_) return "not started";
  if (auto pressed = press_chord(display_, 800, 600, {"Control_L", "w"}); !pressed) return pressed.error();
  return wait_for_exit(std::chrono::seconds(20));
}

std::string WindowSession::wait_for_exit(std::chrono::seconds timeout) {
  if (!app_) return "not started";
  const auto status = app_->wait_for_exit(timeout);
  if (!status) return "still running";
  // A negative status carries the signal number: -15 reads "signal 15". After a timeout the
  // application is left running.
  return *status < 0 ? fmt::format("signal {}", -*status) : fmt::format("exit status {}", *status);
}

std::string WindowSession::app_stderr() const { return read_file_text(run_.output + "/app.stderr"); }

std::string failed_checks(const json& report) {
  std::string out;
  for (const auto& check : report.value("checks", json::array())) {
    // An entry that is no object or lacks "ok" counts as failed. An empty result also comes from a
    // report with no "checks" at all.
    if (!check.is_object() || check.value("ok", false) != true) out += check.dump() + "\n";
  }
  return out;
}

}  // namespace vardlune_lite::e2e
