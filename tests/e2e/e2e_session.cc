/*
 * Runs one whole session on the calling thread while the server's connection threads answer the
 * pages. run_session prepares the home, the certificate, the server, the display and the
 * application in that order, because the application needs the port and the display name. The two
 * sides meet in a Collector: handle() stores reports and screenshots there and signals, and
 * run_session waits until last_stage() has reported, the application exits or the time is up. The
 * session's folder lives in g_root, so its files can still be examined after run_session returns.
 */
#include "e2e_session.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "child_process.h"
#include "config/confirmation_token.h"
#include "config/identity.h"
#include "loopback_server.h"
#include "platform/process.h"
#include "support/temp_tree.h"
#include "test_site.h"
#include "x_input.h"
#include "x_window.h"

namespace vardlune_lite::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One limit for all stages together, counted from the start of the application, not a limit per
// stage.
constexpr auto kSessionTimeout = std::chrono::seconds(240);
constexpr const char* kOtherOrigin = "other.example";
constexpr const char* kForeignOrigin = "evil.example";

std::unique_ptr<vardlune_lite::testing::TempTree> g_root;

// The files the pages work on; sizes are small so the scan is quick.
void build_home(const vardlune_lite::testing::TempTree& root) {
  for (const char* dir : {"home/Desktop", "home/Documents", "home/Downloads", "home/Movies", "home/Music",
                          "home/Pictures", "home/Library/Caches/com.example.viewer", "home/.local/share",
                          "home/.cache", "home/.config", "home/Projects/site/node_modules/left-pad", "bin"}) {
    root.dir(dir);
  }
  root.write("home/Downloads/old-installer.dmg", std::string(4096, 'd'));
  root.write("home/Downloads/iframe-target.txt", "the cross-origin frame must not move this");
  root.write("home/Downloads/foreign-target.txt", "pages of other origins must not move this");
  root.write("home/Downloads/keep-me.txt", "a move with a wrong confirmation must not move this");
  root.write("home/Downloads/journey-archive.zip", std::string(1024 * 1024, 'z'));
  root.file("home/Movies/holiday.mov", 3 * 1024 * 1024);
  root.file("home/Documents/report.pdf", 200 * 1024);
  root.file("home/Library/Caches/com.example.viewer/cache.db", 512 * 1024);
  root.write("home/Projects/site/node_modules/left-pad/index.js", "module.exports = (s) => s;\n");
  // Becomes XDG_RUNTIME_DIR, which the XDG base directory specification wants accessible to its
  // owner alone, hence mode 0700. It lies beside home, so nothing put there shows up in the test's
  // listing of the home.
  root.dir("runtime");
  ::chmod(root.path("runtime").c_str(), 0700);
}

}  // namespace

// Xvfb picks a free display itself and writes its number to descriptor 3.
std::expected<std::pair<ChildProcess, std::string>, std::string> start_xvfb(const std::string& log) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  auto xvfb = ChildProcess::start(
      {.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"},
       .env = std::nullopt,
       .stdout_file = "/dev/null",
       .stderr_file = log,
       .pass_fd = fds[1]});
  // The parent must drop its write end: while that is open, a read never reports end of file, and
  // an Xvfb that dies early would cost the full poll timeout.
  close(fds[1]);
  if (!xvfb) {
    close(fds[0]);
    return std::unexpected(xvfb.error());
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on until the newline. The 20 seconds apply to
  // each poll, not to the loop as a whole; "99\n" ends up as ":99".
  while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return std::unexpected("Xvfb did not report a display");
  number.resize(number.find('\n'));
  return std::pair{std::move(*xvfb), ":" + number};
}

namespace {

// Meeting point of the connection threads and run_session(). The mutex guards the other data, and
// `changed` is signalled when a report has been stored. It must outlive the server, whose handler
// refers to it.
struct Collector {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, json> reports;
  std::string display;
  std::map<std::string, std::string> screenshots;  // stage -> the window as it reported
};

// The empty check comes first because an unset folder would turn the path into "/index.html" at
// the root of the file system.
bool has_real_page(const SessionPaths& paths) {
  return !paths.web_dist.empty() && fs::is_regular_file(paths.web_dist + "/index.html");
}

std::vector<std::string> site_hosts() {
  auto hosts = vendor_hosts();
  hosts.insert(hosts.end(), {kOtherOrigin, kForeignOrigin});
  return hosts;
}

// The web view draws a moment after the page changes, so the window is
// photographed once two captures a beat apart agree, or after a few seconds.
bool photograph_settled(const std::string& display, const std::string& file) {
  const std::vector<std::string> raw{"-display", display, "-window", "root", "ppm:-"};
  std::string previous;
  // At most 20 rounds with a pause of 250 ms, so about 5 seconds plus the time of the captures.
  // The first round has nothing to compare with, so agreement takes two. A failed capture ends the
  // wait early.
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto run = run_captured("import", raw);
    if (!run || !run->status.success()) break;
    if (!previous.empty() && run->out == previous) break;
    previous = std::move(run->out);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  auto run = run_captured("import", {"-display", display, "-window", "root", file});
  return run && run->status.success();
}

// The built page as it is, but for the journey's driver at the end of its
// body; the driver waits for the page's own module script to draw.
HttpResponse with_journey_driver(HttpResponse page) {
  // The last closing tag counts, in case the text occurs earlier, for instance in a script. Error
  // answers and pages without the tag go out unchanged.
  const auto end = page.body.rfind("</body>");
  if (page.status != 200 || end == std::string::npos) return page;
  page.body.insert(end,
                   "<script src=\"/e2e/common.js\"></script><script src=\"/e2e/journey.js\"></script>\n");
  return page;
}

// Runs on the connection threads, possibly several at a time, so the collector is touched only
// under its mutex. The order of the checks matters: reports and configuration are answered before
// the page rules, and the last line takes whatever is left as a file name in the pages folder.
HttpResponse handle(const HttpRequest& request, const SessionPaths& paths, const std::string& home,
                    Collector& collector) {
  if (request.method == "POST" && request.path == "/e2e-report") {
    auto report = json::parse(request.body, nullptr, false);
    if (!report.is_object() || !report.contains("stage") || !report["stage"].is_string()) {
      return {400, "text/plain", "bad report"};
    }
    const std::string stage = report["stage"].get<std::string>();
    report["origin"] = request.scheme + "://" + request.host;
    // The window still shows the reporting page with its results.
    const std::string shot = paths.output + "/" + (stage == "main" ? "window" : stage) + ".png";
    // The display name is copied so that the lock is free during the capture, which can take
    // seconds; holding it would block run_session() and the reports of other connections.
    std::string display;
    {
      std::lock_guard lock(collector.mutex);
      display = collector.display;
    }
    // The answer goes out only after the picture is taken, so a page that waits for it before
    // moving on is still in the window.
    const bool photographed = photograph_settled(display, shot);
    std::lock_guard lock(collector.mutex);
    // Screenshot and report are stored under one lock, so whoever sees the report also finds its
    // picture.
    if (photographed) collector.screenshots[stage] = shot;
    collector.reports[stage] = std::move(report);
    collector.changed.notify_all();
    return {200, "text/plain", "ok"};
  }
  if (request.path == "/e2e-config.json") {
    const json config{{"home", home},
                      {"token", std::string(kConfirmationToken)},
                      {"version", kAppVersion},
                      {"scannerUrl", scanner_page_url()},
                      {"host", vendor_host()},
                      {"otherOrigin", std::string("https://") + kOtherOrigin},
                      {"foreignOrigin", std::string("https://") + kForeignOrigin},
                      {"realPage", has_real_page(paths)}};
    return {200, "application/json", config.dump()};
  }
  // The built page is asked for with the query "page=real", its assets by paths below the page's
  // own, without that query. The page's path with neither is the test page scanner.html.
  const bool real_page =
      request.query == "page=real" || request.path.starts_with(std::string(kScannerPagePath) + "/");
  if (request.path.starts_with(kScannerPagePath) && real_page) {
    auto response = serve_scanner_page(paths.web_dist, request.path);
    return request.query == "page=real" ? with_journey_driver(std::move(response)) : response;
  }
  if (request.path == kScannerPagePath) return serve_static(paths.pages, "scanner.html");
  if (request.path.starts_with("/e2e/")) return serve_static(paths.pages, request.path.substr(5));
  return serve_static(paths.pages, request.path.substr(1));
}

}  // namespace

std::vector<std::string> app_environment(const std::string& root, const std::string& display, int port) {
  const std::string home = root + "/home";
  const char* path = std::getenv("PATH");
  std::vector<std::string> env{
      "HOME=" + home,
      "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_CACHE_HOME=" + home + "/.cache",
      "XDG_RUNTIME_DIR=" + root + "/runtime",
      "DISPLAY=" + display,
      "LANG=C.UTF-8",
      "PATH=" + root + "/bin:" + (path ? path : "/usr/bin:/bin"),
  };
  for (auto& entry : network_hook_environment(port, root, site_hosts())) env.push_back(std::move(entry));
  return env;
}

namespace {

// The stage the session waits for: the journey through the built page when
// there is one, else the last test page.
std::string last_stage(const SessionPaths& paths) {
  return has_real_page(paths) ? kJourneyStage : kStages[std::size(kStages) - 1];
}

// The caller must hold the collector's mutex. A stage without a picture gives an empty string.
std::string screenshot_of(const Collector& collector, const std::string& stage) {
  const auto it = collector.screenshots.find(stage);
  return it == collector.screenshots.end() ? "" : it->second;
}

// The page after the journey, in the window alone, at the window's default size
// and at its minimum; the window is back at its default size afterwards.
}  // namespace

// The window must have its default size on entry, since the first resize is told 1160x820 as the
// current size; `now` then carries the size reached. A failed resize ends the loop, so the list
// may be short and the window may be left small.
std::vector<std::string> photograph_window_sizes(const std::string& display, const std::string& output,
                                                 const std::string& name) {
  constexpr WindowSize kDefault{1160, 820};
  std::vector<std::string> shots;
  WindowSize now = kDefault;
  for (const WindowSize size : {WindowSize{900, 640}, kDefault}) {
    auto window = resize_main_window(display, now, size);
    if (!window) break;
    now = size;
    const std::string file = fmt::format("{}/{}-{}x{}.png", output, name, size.width, size.height);
    // Used only for its wait: settle.png shows the whole screen and is overwritten, and the wanted
    // picture of the window alone follows.
    photograph_settled(display, output + "/settle.png");
    if (auto run = run_captured("import", {"-display", display, "-window", *window, file});
        run && run->status.success()) {
      shots.push_back(file);
    }
  }
  return shots;
}

// The order of the local variables matters: on an early return they are destroyed in reverse, so
// Xvfb goes before the server, whose destructor joins the threads that still use the collector.
// Failures before the application runs are returned in setup_error.
SessionResult run_session(const SessionPaths& paths) {
  SessionResult result;
  fs::remove_all(paths.output);
  fs::create_directories(paths.output);
  g_root = std::make_unique<vardlune_lite::testing::TempTree>();
  const auto& root = *g_root;
  result.root = root.root();
  result.home = root.path("home");
  result.trash = root.path("home/.local/share/Trash");
  result.open_log = root.path("open-args.txt");
  build_home(root);
  // The stand-in for `open` records its arguments, one per line.
  root.write("bin/open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{}'\n", result.open_log));
  ::chmod(root.path("bin/open").c_str(), 0755);

  if (auto cert = make_test_certificate(result.root, site_hosts()); !cert) {
    result.setup_error = cert.error();
    return result;
  }
  Collector collector;
  LoopbackServer server([&](const HttpRequest& r) { return handle(r, paths, result.home, collector); },
                        result.root + "/cert.pem", result.root + "/key.pem");
  if (auto started = server.start(); !started) {
    result.setup_error = "server: " + started.error();
    return result;
  }
  auto xvfb = start_xvfb(paths.output + "/xvfb.log");
  if (!xvfb) {
    result.setup_error = xvfb.error();
    return result;
  }
  {
    // Set before the application starts, because the first report already needs the display for
    // its picture.
    std::lock_guard lock(collector.mutex);
    collector.display = xvfb->second;
  }
  // The pages below go on to other sites to show that the policy refuses
  // them; the window is let to show those sites for this session only.
  auto environment = app_environment(result.root, xvfb->second, server.port());
  environment.push_back("VARDLUNE_TEST_OTHER_SITES=1");
  // Arguments are given on purpose: the application must ignore them.
  auto app = ChildProcess::start({.argv = {paths.app, "--ignored", "--gtk-debug=all", "extra"},
                                  .env = std::move(environment),
                                  .stdout_file = paths.output + "/app.stdout",
                                  .stderr_file = paths.output + "/app.stderr"});
  if (!app) {
    result.setup_error = app.error();
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + kSessionTimeout;
  {
    std::unique_lock lock(collector.mutex);
    // Waits in slices of at most 500 ms, since an exit of the application signals nothing here. A
    // slice that runs out is not yet a failure; only one that ends past the deadline is.
    while (!collector.reports.contains(last_stage(paths))) {
      if (collector.changed.wait_until(
              lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(500))) ==
              std::cv_status::timeout &&
          std::chrono::steady_clock::now() >= deadline) {
        result.timeout = "the pages did not finish within the time limit";
        break;
      }
      lock.unlock();
      const bool exited = app->wait_for_exit(std::chrono::milliseconds(0)).has_value();
      lock.lock();
      if (exited) {
        result.timeout = "the application exited before the pages finished";
        break;
      }
    }
    // Copied under the lock because the server is still answering. After a timeout this holds the
    // stages that did report, so their tests can still give a verdict.
    result.reports = collector.reports;
    result.screenshot = screenshot_of(collector, "main");
    result.page_screenshot = screenshot_of(collector, "scanner-page");
    result.journey_screenshot = screenshot_of(collector, kJourneyStage);
  }
  result.app_running_at_end = !app->wait_for_exit(std::chrono::milliseconds(0)).has_value();
  if (result.app_running_at_end && result.reports.contains(kJourneyStage)) {
    result.sized_screenshots = photograph_window_sizes(xvfb->second, paths.output, "journey");
  }
  run_captured("import", {"-display", xvfb->second, "-window", "root", paths.output + "/last.png"});
  // File > Close Window by its accelerator, over the middle of the screen
  // where the window is centred; closing the last window quits.
  if (result.app_running_at_end) {
    // The screen is 1600x1200, so 800,600 is its centre; a centred window of 1160x820 covers 220
    // to 1380 across and 190 to 1010 down, well around that point.
    if (auto pressed = press_chord(xvfb->second, 800, 600, {"Control_L", "w"}); !pressed) {
      result.close_status = pressed.error();
    } else if (auto status = app->wait_for_exit(std::chrono::seconds(20))) {
      result.close_status = fmt::format("exit status {}", *status);
    } else {
      result.close_status = "still running";
    }
  }
  // The application stops before Xvfb so that it doesn't lose its display while running, and
  // before its output is read so that the files are complete.
  app->stop();
  xvfb->first.stop();
  result.app_stdout = read_file_text(paths.output + "/app.stdout");
  result.app_stderr = read_file_text(paths.output + "/app.stderr");
  return result;
}

void remove_session_root(const SessionResult&) { g_root.reset(); }

}  // namespace vardlune_lite::e2e
