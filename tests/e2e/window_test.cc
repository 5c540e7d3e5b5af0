// End-to-end checks of the window itself, each in the real application
// under Xvfb: the relay answers every call, the window stays on the granted
// site (links the user clicks towards other sites go to the browser), no
// service worker survives a restart, and resizing prints nothing.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "config/identity.h"
#include "e2e_session.h"
#include "platform/process.h"
#include "shell/local_page.h"
#include "support/temp_tree.h"
#include "test_site.h"
#include "window_pages.h"
#include "window_session.h"

namespace vardlune_lite::e2e {
namespace {

using namespace std::chrono_literals;
using vardlune_lite::testing::TempTree;

// VARDLUNE_E2E_APP_UNDER_TEST runs the same checks against another build.
const std::string kApp = std::getenv("VARDLUNE_E2E_APP_UNDER_TEST")
                             ? std::getenv("VARDLUNE_E2E_APP_UNDER_TEST")
                             : VARDLUNE_E2E_APP;
// Logs and screenshots of all the tests in this file go to this one directory; their names have to
// differ for both to be kept.
const std::string kOutput = window_output();
constexpr auto kStartup = 90s;

// ---------------------------------------------------------------------------
// One run for the relay, the navigation guard and resizing.

constexpr const char* kGuardScript = R"JS(
'use strict';
const deep = (n) => { let v = 0; for (let i = 0; i < n; i++) v = [v]; return v; };
E2E.run('clicked', async (cfg) => {
  const api = await E2E.waitForInterface();
  E2E.check('the interface is injected', !!api);
  if (!api) return;
  await E2E.refused('a call nested 100,000 deep is answered with a failure',
    () => api.invoke('cancel_scan', { extra: deep(100000) }), (e) => typeof e === 'string' && e.length > 0);
  // The relay's own protocol, as any page script can speak it: a call whose
  // arguments are too deep for the relay to pass on still gets its answer.
  const reply = new Promise((resolve) => window.addEventListener('vardlune:reply', (event) => {
    const message = JSON.parse(event.detail);
    if (message.id === 900001) resolve(message.reply);
  }));
  window.dispatchEvent(new CustomEvent('vardlune:call', {
    detail: '{"id":900001,"command":"cancel_scan","args":' + '['.repeat(100000) + ']'.repeat(100000) + '}',
  }));
  const answer = await Promise.race([reply, E2E.sleep(10000).then(() => null)]);
  E2E.check('a call event nested 100,000 deep is answered with a failure',
    answer && answer.ok === false && typeof answer.value === 'string' && answer.value.length > 0, E2E.show(answer));
  await E2E.value('calls still work after it', () => api.invoke('cancel_scan'), (r) => r === null);
  await E2E.snapshot('relay');

  const here = location.href;
  location.href = 'https://evil.example/escaped.html';
  await E2E.sleep(3000);
  E2E.check('a script cannot take the window to another site', location.href === here, location.href);
  await E2E.value('the page keeps its calls', () => api.invoke('cancel_scan'), (r) => r === null);
  await E2E.snapshot('script-navigation');

  // Addresses the web view cannot show would replace the page with an error.
  location.href = 'mailto:someone@example.com';
  await E2E.sleep(1000);
  const other = document.createElement('a');
  other.href = 'vardlune-other-app://open?x=1';
  document.body.appendChild(other);
  other.click();
  other.remove();
  await E2E.sleep(1500);
  E2E.check('mailto: and other schemes leave the page in place', location.href === here, location.href);
  await E2E.value('and its calls', () => api.invoke('cancel_scan'), (r) => r === null);
  await E2E.snapshot('other-schemes');

  const link = document.createElement('a');
  link.id = 'out';
  link.href = 'https://evil.example/clicked';
  link.textContent = 'another site';
  // The page answers the user's one click with a burst of its own: clicks
  // on another link and a script navigation, all within the gesture's reach.
  const burst = document.createElement('a');
  burst.href = 'https://evil.example/burst';
  const clicked = new Promise((resolve) => link.addEventListener('click', () => {
    setTimeout(() => {
      for (let i = 0; i < 200; i++) burst.click();
      location.href = 'https://evil.example/escaped.html';
    }, 300);
    resolve(true);
  }));
  document.body.appendChild(link);
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await E2E.snapshot('link-ready');
  E2E.check('the link was clicked', await Promise.race([clicked, E2E.sleep(30000).then(() => false)]));
  await E2E.sleep(3000);
  link.remove();
  E2E.check('the clicked site did not replace the page', location.href === here, location.href);
}, (cfg) => `https://${cfg.host}/same-site.html`);
)JS";

// The page the guard script moves on to after its last stage. That move is a script navigation
// within the granted site, so this report arriving shows that the guard refuses by site and does
// not block scripts from navigating altogether.
constexpr const char* kSameSiteScript = R"JS(
'use strict';
E2E.run('same-site', async (cfg) => {
  E2E.check('a script may go to another page of the granted site', location.origin === 'https://' + cfg.host,
    location.href);
  const api = await E2E.waitForInterface();
  await E2E.value('which has the commands', () => api.invoke('cancel_scan'), (r) => r === null);
}, null);
)JS";

// Reports its stage as soon as it runs, so the tests can tell a page that was loaded and executed
// from one that was merely requested; the request counter covers the second case.
constexpr const char* kEscapedScript = R"JS(E2E.run('escaped', async () => {}, null);)JS";

// One application serves all the tests of this fixture. The guard script works through its stages
// in a fixed order (relay, script-navigation, other-schemes, link-ready, clicked, then same-site
// on the next page), and the tests are declared in that same order, each waiting for its own
// stage. GoogleTest runs them as declared unless told to shuffle. A new stage therefore needs its
// test at the matching place, and before the resizing test, which closes the application.
class WindowGuard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    escaped_requests_ = 0;
    root_ = std::make_unique<TempTree>();
    // The returned path names the log in which the addresses handed to the browser end up, one per
    // line; the click test compares its whole content.
    open_log_ = prepare_root(*root_);
    session_ = std::make_unique<WindowSession>();
    // A failure to start is kept, not asserted here, so that SetUp can report its text for each
    // test.
    setup_ = session_->start({kApp, root_->root(), kOutput, [](const HttpRequest& r) -> HttpResponse {
                                if (auto shared = shared_files(r)) return *shared;
                                if (r.path == kScannerPagePath) return page(page_with("guard", kGuardScript));
                                if (r.path == "/same-site.html")
                                  return page(page_with("same site", kSameSiteScript));
                                // Matched by path alone, whatever host was asked for, so a
                                // navigation to the other site counts as soon as its request
                                // reaches this server.
                                if (r.path == "/escaped.html") {
                                  ++escaped_requests_;
                                  return page(page_with("escaped", kEscapedScript));
                                }
                                return {404, "text/plain", "not found"};
                              }});
  }
  static void TearDownTestSuite() {
    // The session goes first because its application runs on a home inside the tree that the next
    // line removes.
    session_.reset();
    root_.reset();
  }

  // A fatal failure here makes GoogleTest skip the test body, so no test waits for stages of an
  // application that did not start.
  void SetUp() override { ASSERT_TRUE(setup_.has_value()) << setup_.error(); }

  // The fatal assertion leaves only this helper, not the calling test: after a missing report the
  // caller's remaining checks still run and add what they know to the failure.
  static void expect_passed(const std::string& stage, std::chrono::seconds timeout = 60s) {
    const auto report = session_->wait_for(stage, timeout);
    ASSERT_TRUE(report.has_value()) << "stage " << stage << " never reported";
    EXPECT_EQ(failed_checks(*report), "") << stage;
  }

  // GoogleTest builds a new fixture object for each test, so what the tests share has to be
  // static.
  static inline std::unique_ptr<TempTree> root_;
  static inline std::unique_ptr<WindowSession> session_;
  static inline std::expected<void, std::string> setup_;
  static inline std::string open_log_;
  // Atomic because the page handler increments it while the test's own thread is waiting for a
  // stage.
  static inline std::atomic<int> escaped_requests_{0};
};

// The first stage carries the whole start of the application, hence the longer limit; the later
// ones get the default.
TEST_F(WindowGuard, RelayAnswersACallTooDeepToPassOn) { expect_passed("relay", kStartup); }

TEST_F(WindowGuard, ScriptCannotTakeTheWindowToAnotherSite) {
  expect_passed("script-navigation");
  // The stage is reported only after the script has waited three seconds on the attempted
  // navigation, so an escape would have had time to show in both the report and the counter.
  EXPECT_FALSE(session_->reported("escaped"));
  EXPECT_EQ(escaped_requests_.load(), 0) << "the refused navigation's request left the window";
}

TEST_F(WindowGuard, MailtoAndOtherSchemesLeaveThePageInPlace) { expect_passed("other-schemes"); }

TEST_F(WindowGuard, ClickedLinkToAnotherSiteOpensInTheBrowser) {
  // The script reports this stage two animation frames after adding the link, so the link is laid
  // out when the click lands. From then on it waits 30 seconds for the click, which therefore has
  // to follow at once.
  ASSERT_TRUE(session_->wait_for("link-ready", 60s).has_value()) << "the link was never shown";
  // The window is centred on the 1600 x 1200 screen and the link fills its page.
  ASSERT_TRUE(session_->click(800, 600).has_value());
  // Waiting for this stage before reading the log matters: the burst starts 300 ms after the click
  // and the report comes about three seconds after it. By then an extra browser launch from the
  // 200 further clicks or the script navigation would show as another line, and the comparison is
  // with the whole file.
  expect_passed("clicked");
  // One click, one browser: the page's burst that followed it opened none.
  EXPECT_EQ(read_file_text(open_log_), "https://evil.example/clicked\n");
  // The same two checks as in the script test, repeated because this navigation was tried just
  // after a real click, which a guard could mistake for the user's wish.
  EXPECT_FALSE(session_->reported("escaped"));
  EXPECT_EQ(escaped_requests_.load(), 0);
}

TEST_F(WindowGuard, ScriptMayGoToAnotherPageOfTheGrantedSite) { expect_passed("same-site"); }

// Has to stay the last test of the fixture, since it closes the application the others share.
TEST_F(WindowGuard, ResizingBelowTheMinimumPrintsNothing) {
  // The last stage of the scripts; resizing earlier could move the link away from the point the
  // click test aims at.
  ASSERT_TRUE(session_->wait_for("same-site", kStartup).has_value()) << "the pages never finished";
  ASSERT_NE(session_->window_id(), 0u);
  // Without a window manager nothing holds the window to its minimum size;
  // several sizes in quick succession, as a dragged border would send them.
  for (int round = 0; round < 3; ++round) {
    // The first element names the pair type and the bare braces after it convert to it. Each round
    // ends at 1160 x 900, so the next one starts from a large window again and the jump from 40 x
    // 30 is made three times.
    for (const auto& [width, height] :
         {std::pair{1000, 700}, {800, 600}, {300, 200}, {40, 30}, {1160, 900}}) {
      ASSERT_TRUE(session_->resize(width, height).has_value()) << width << " x " << height;
      std::this_thread::sleep_for(100ms);
    }
  }
  // Gives the layout work caused by the last resize time to finish, and to print, before the
  // window is closed.
  std::this_thread::sleep_for(1500ms);
  // Closing waits for the application to end, so the check of its standard error below also covers
  // what it prints while shutting down.
  EXPECT_EQ(session_->close(), "exit status 0");
  EXPECT_EQ(session_->app_stderr(), "");
}

// ---------------------------------------------------------------------------
// Two runs on one home: a service worker registered in the first must not
// answer the scanner page in the second.

constexpr const char* kAfterRestart = R"JS(
'use strict';
E2E.run('from-network', async () => {
  E2E.check('no service worker is registered', (await navigator.serviceWorker.getRegistrations()).length === 0);
  const caches_left = await caches.keys();
  E2E.check('their caches are gone', caches_left.length === 0, E2E.show(caches_left));
  E2E.check('other stored web data is kept', localStorage.getItem('kept') === 'yes', localStorage.getItem('kept'));
}, null);
)JS";

// Both runs use one tree, prepared once, so the second application finds the web data the first
// one stored. The check that the value under 'kept' survived guards the test itself: with a fresh
// home there would be no worker either, and the test would pass without proving a thing.
TEST(WindowServiceWorkers, StoredWorkerDoesNotAnswerTheScannerPageAfterARestart) {
  TempTree root;
  prepare_root(root);
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "second run" : "first run");
    // Declared inside the loop, so the first session is gone before the second starts on the same
    // home.
    WindowSession session;
    auto started = session.start({kApp, root.root(), kOutput, [second](const HttpRequest& r) -> HttpResponse {
                                    // Only the scanner page changes in the second run; other paths
                                    // are still answered as in the first. A worker that survived
                                    // would answer with the old page instead, and the from-network
                                    // stage would never be reported.
                                    if (second && r.path == kScannerPagePath) {
                                      return page(page_with("worker", kAfterRestart));
                                    }
                                    return serve_worker_registration(r);
                                  }});
    ASSERT_TRUE(started.has_value()) << started.error();
    const std::string stage = second ? "from-network" : "registered";
    const auto report = session.wait_for(stage, kStartup);
    ASSERT_TRUE(report.has_value()) << stage << " never reported"
                                    << (session.reported("from-worker") ? ": the worker answered" : "");
    EXPECT_EQ(failed_checks(*report), "");
    // The first run has to end in an orderly way, not be killed, so that its stored data is there
    // for the second.
    EXPECT_EQ(session.close(), "exit status 0");
  }
}

// ---------------------------------------------------------------------------
// A certificate the web view does not trust, as on a network that intercepts
// secure connections: the application's own page takes the place of
// WebKit's error text, and its "Try again" (focused, so Return presses it)
// asks the site once more.

// Whether `done` came true within `timeout`, asked every 200 ms.
bool until(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(200ms);
  // Asked once more after the loop, so a condition that came true during the last sleep still
  // counts. It also means that a condition met at once is evaluated twice: it has to stay true,
  // and repeating its side effects must do no harm.
  return done();
}

TEST(WindowLocalPage, RefusedCertificateShowsTheApplicationsOwnPage) {
  TempTree root;
  prepare_root(root);
  std::atomic<int> requests{0};
  WindowRun run{kApp, root.root(), kOutput, [&requests](const HttpRequest&) -> HttpResponse {
                  // Counts requests for every path: a single one means that the TLS handshake was
                  // completed in spite of the certificate.
                  ++requests;
                  return page("<!doctype html><p>past the refused certificate</p>");
                }};
  run.trusted_certificate = false;
  WindowSession session;
  auto started = session.start(std::move(run));
  ASSERT_TRUE(started.has_value()) << started.error();
  // A tunnel is opened before the TLS handshake inside it, so it shows that the site was tried
  // even though the certificate is then refused and no request follows.
  ASSERT_TRUE(until([&] { return session.tunnels_opened() > 0 && session.window_id() != 0; }, kStartup))
      << "the application never tried the site";
  // The tunnel opens before the refusal, so the application's own page needs a moment to appear
  // before it is photographed.
  std::this_thread::sleep_for(3s);
  const auto shots = photograph_window_sizes(session.display(), kOutput, "certificate-refused");
  EXPECT_EQ(shots.size(), 2u);
  for (const auto& shot : shots) {
    std::printf("screenshot: %s\n", shot.c_str());
    EXPECT_GT(try_again_pixels(shot), 1000) << shot << " does not show the application's own page";
  }
  // One attempt may open several tunnels, so the retry is recognised by growth over the count
  // taken just before the key press, not by a fixed number.
  const int tried = session.tunnels_opened();
  ASSERT_TRUE(session.press({"Return"}).has_value());
  EXPECT_TRUE(until([&] { return session.tunnels_opened() > tried; }, 20s)) << "Try again did not try again";
  // Checked after the retry, so it covers both attempts.
  EXPECT_EQ(requests.load(), 0) << "a request went past the refused certificate";
  EXPECT_EQ(session.close(), "exit status 0");
  EXPECT_EQ(session.app_stderr(), "");
}

// The site first fails on its side (503): the application's own page says
// so, and "Try again" brings the page.  Then the page's process ends
// (killed, as a crash ends it): the page comes back by itself, a few times
// in a row; after that the application's own page says what happened
// instead of leaving the window blank.
TEST(WindowLocalPage, ServerErrorAndPageWhoseProcessEndsAreExplained) {
  TempTree root;
  prepare_root(root);
  std::atomic<int> loads{0};
  WindowSession session;
  auto started = session.start({kApp, root.root(), kOutput, [&loads](const HttpRequest& r) -> HttpResponse {
                                  // Other paths, such as an icon, are turned away before the
                                  // counter, so it counts loads of the scanner page alone and the
                                  // exact comparisons below hold.
                                  if (r.path != kScannerPagePath) return {404, "text/plain", "not found"};
                                  if (++loads == 1)
                                    return {503, "text/html", "<p>the site's own 503 page</p>"};
                                  return page("<!doctype html><title>scanner</title><p>the scanner page</p>");
                                }});
  ASSERT_TRUE(started.has_value()) << started.error();
  // Exactly one load: the 503 must not be retried without the user. A second load arriving by
  // itself would make this condition false for good.
  ASSERT_TRUE(until([&] { return loads.load() == 1 && session.window_id() != 0; }, kStartup));
  const std::string server_error = kOutput + "/server-error.png";
  EXPECT_TRUE(until(
      [&] {
        // Photographed anew on each poll into the same file, so the last picture is the one left
        // behind when the wait fails.
        run_captured("import", {"-display", session.display(), "-window", "root", server_error});
        return try_again_pixels(server_error) > 1000;
      },
      30s))
      << server_error << " does not show the application's own page";
  ASSERT_TRUE(session.press({"Return"}).has_value());
  ASSERT_TRUE(until([&] { return loads.load() == 2; }, 20s)) << "Try again did not bring the page";
  // Two loads came before the first crash, the 503 and the retry, so crash 1 has to bring load 3,
  // crash 2 load 4, and so on up to the limit.
  for (int crash = 1; crash <= PageCrashes::kMaxReloads; ++crash) {
    // Leaves the newly loaded page's process time to settle; the load is counted when the request
    // arrives, before the page is shown.
    std::this_thread::sleep_for(1500ms);
    ASSERT_GT(session.kill_page_processes(), 0) << "crash " << crash << ": no page process found";
    ASSERT_TRUE(until([&] { return loads.load() == crash + 2; }, 30s))
        << "not reloaded after crash " << crash;
  }
  std::this_thread::sleep_for(1500ms);
  // One crash more than the limit allows, so this one must not be followed by a reload.
  ASSERT_GT(session.kill_page_processes(), 0);
  // That no reload comes cannot be waited for as a condition, so a fixed time has to pass before
  // the counter is read.
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(loads.load(), PageCrashes::kMaxReloads + 2) << "a page that keeps crashing is reloaded for good";
  const auto shots = photograph_window_sizes(session.display(), kOutput, "page-stopped");
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(shots.empty());
  EXPECT_GT(try_again_pixels(shots.back()), 1000)
      << shots.back() << " does not show the application's own page";
  // The application itself has to outlive its page processes and still end normally.
  EXPECT_EQ(session.close(), "exit status 0");
}

}  // namespace
}  // namespace vardlune_lite::e2e
