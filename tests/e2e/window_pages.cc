/*
 * Builds what a window test serves and the folders it runs in. A test's handler usually asks
 * shared_files first and then answers with its own page from page_with, whose script relies on the
 * helpers that shared_files serves below /e2e/. The worker pair follows this pattern: the page
 * registers the worker and leaves data behind in the profile for a later start to find.
 */
#include "window_pages.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "config/identity.h"
#include "platform/process.h"
#include "test_site.h"

namespace vardlune_lite::e2e {

using vardlune_lite::testing::TempTree;

std::string window_output() { return std::string(VARDLUNE_E2E_OUTPUT) + "/window"; }

HttpResponse page(std::string body) { return {200, "text/html; charset=utf-8", std::move(body)}; }
HttpResponse script(std::string body) { return {200, "text/javascript; charset=utf-8", std::move(body)}; }

// A page that runs `source` after the shared check helpers.
std::string page_with(const std::string& title, const std::string& source) {
  // Doubled braces are fmt's escape for single ones in the style rules. `source` goes in as an
  // argument, so its own braces need no doubling, but a "</script>" inside it would end the block
  // early.
  return fmt::format(R"(<!doctype html><html><head><meta charset="utf-8"><title>{}</title>
<style>body {{ margin: 0 }} #out {{ position: fixed; inset: 0; background: #ddd; font-size: 40px }}</style>
</head><body><ul id="checks"></ul><script src="/e2e/common.js"></script><script>{}</script></body></html>)",
                     title, source);
}

// The common parts of every run: a home, the stand-in browser opener, and the
// shared check helpers at /e2e/.
std::string prepare_root(const TempTree& root) {
  for (const char* dir : {"home/.local/share", "home/.cache", "home/.config", "bin", "runtime"})
    root.dir(dir);
  ::chmod(root.path("runtime").c_str(), 0700);
  const std::string log = root.path("xdg-open-args.txt");
  // Each call appends its arguments one per line, so the log does not exist until the first call.
  // The path stands in single quotes in the script and so must not contain one.
  root.write("bin/xdg-open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{}'\n", log));
  ::chmod(root.path("bin/xdg-open").c_str(), 0755);
  std::filesystem::create_directories(window_output());
  return log;
}

std::optional<HttpResponse> shared_files(const HttpRequest& request) {
  // Five characters are the length of "/e2e/": "/e2e/common.js" is looked up as "common.js".
  if (request.path.starts_with("/e2e/")) return serve_static(VARDLUNE_E2E_PAGES, request.path.substr(5));
  if (request.path == "/e2e-config.json")
    return HttpResponse{200, "application/json", R"({"host":")" + vendor_host() + "\"}"};
  return std::nullopt;
}

// convert writes bare RGB bytes to its standard output, three per pixel with no header, so the
// loop can step through them by threes. A pixel counts when each channel is within 6 of the
// button's, for red 47 to 59. The cast to unsigned char matters where char is signed: 0xe4 would
// otherwise read as -28.
long try_again_pixels(const std::string& file) {
  auto run = run_captured("convert", {file, "-depth", "8", "rgb:-"});
  if (!run || !run->status.success()) return -1;
  constexpr int kButton[] = {0x35, 0x84, 0xe4};
  long count = 0;
  const std::string& rgb = run->out;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    bool near = true;
    for (int c = 0; c < 3; ++c)
      near = near && std::abs(static_cast<unsigned char>(rgb[i + c]) - kButton[c]) <= 6;
    count += near ? 1 : 0;
  }
  return count;
}

// skipWaiting and clients.claim let the worker take over open pages without a reload. Requests for
// other paths return without respondWith and so go to the network as usual.
const char* const kWorker = R"JS(
self.addEventListener('install', (e) => e.waitUntil(self.skipWaiting()));
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  if (new URL(e.request.url).pathname !== '/free-mac-storage-scanner') return;
  e.respondWith(new Response('<!doctype html><script src="/e2e/common.js"></script>' +
    '<script>E2E.run("from-worker", async () => {}, null);</script>', { headers: { 'Content-Type': 'text/html' } }));
});
)JS";

// register() can resolve before the worker is active, hence the wait for `ready`. The scope '/' is
// allowed because the script itself lies at the root.
const char* const kRegisterWorker = R"JS(
'use strict';
E2E.run('registered', async () => {
  await navigator.serviceWorker.register('/worker.js', { scope: '/' });
  const ready = await navigator.serviceWorker.ready;
  E2E.check('a service worker is active', !!ready.active);
  const cache = await caches.open('worker-cache');
  await cache.put('/cached', new Response('kept by the worker'));
  E2E.check('its cache holds an entry', (await caches.keys()).includes('worker-cache'));
  localStorage.setItem('kept', 'yes');
  // Local storage reaches the disk a moment after the write.
  await E2E.sleep(3000);
}, null);
)JS";

HttpResponse serve_worker_registration(const HttpRequest& request) {
  if (auto shared = shared_files(request)) return *shared;
  if (request.path == "/worker.js") return script(kWorker);
  if (request.path == kScannerPagePath) return page(page_with("worker", kRegisterWorker));
  return {404, "text/plain", "not found"};
}

}  // namespace vardlune_lite::e2e
