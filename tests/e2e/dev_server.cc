// vardlune-dev-server [PAGE_DIR]
//
// Runs the application against a local copy of the scanner page: serves a
// built page folder (default: web/dist) as
// https://www.<vendor host>/free-mac-storage-scanner from a loopback server
// and starts vardlune-lite (a build with VARDLUNE_TEST_HOOKS=ON) pointed at
// it.  The page access policy is the compiled one: the local page gets
// exactly what the real site would get.  Ends when the window closes or on
// Ctrl-C.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "config/identity.h"
#include "loopback_server.h"
#include "support/temp_tree.h"
#include "test_site.h"

extern char** environ;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

int main(int argc, char** argv) {
  using namespace vardlune_lite;
  using namespace vardlune_lite::e2e;
  const std::string dist = argc > 1 ? argv[1] : VARDLUNE_DEV_PAGE_DIR;
  vardlune_lite::testing::TempTree tls;
  if (auto cert = make_test_certificate(tls.root(), vendor_hosts()); !cert) {
    std::fprintf(stderr, "vardlune-dev-server: %s\n", cert.error().c_str());
    return 1;
  }
  LoopbackServer server(
      [&dist](const HttpRequest& request) -> HttpResponse {
        if (!request.path.starts_with(kScannerPagePath)) return {404, "text/plain", "not found"};
        return serve_scanner_page(dist, request.path);
      },
      tls.root() + "/cert.pem", tls.root() + "/key.pem");
  if (auto started = server.start(); !started) {
    std::fprintf(stderr, "vardlune-dev-server: %s\n", started.error().c_str());
    return 1;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (auto& entry : network_hook_environment(server.port(), tls.root(), vendor_hosts()))
    env.push_back(entry);
  std::printf("serving %s as %s (proxy 127.0.0.1:%d)\n", dist.c_str(), scanner_page_url().c_str(),
              server.port());
  std::fflush(stdout);

  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  auto app = ChildProcess::start(
      {.argv = {VARDLUNE_DEV_APP}, .env = env, .stdout_file = "", .stderr_file = "", .pass_fd = -1});
  if (!app) {
    std::fprintf(stderr, "vardlune-dev-server: %s\n", app.error().c_str());
    return 1;
  }
  while (!g_interrupted) {
    if (auto status = app->wait_for_exit(std::chrono::milliseconds(200))) return *status;
  }
  return 0;
}
