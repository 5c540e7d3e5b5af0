// What the window tests serve and prepare: test pages built around the
// shared check helpers (/e2e/common.js), a temporary root with a home and a
// stand-in browser opener, and the service worker that a first run stores.
#pragma once

#include <optional>
#include <string>

#include "loopback_server.h"
#include "support/temp_tree.h"

namespace vardlune_lite::e2e {

// Where the window tests write their logs and screenshots.
std::string window_output();

HttpResponse page(std::string body);
HttpResponse script(std::string body);

// A page that runs `source` after the shared check helpers.
std::string page_with(const std::string& title, const std::string& source);

// Makes home/ (with the usual dot folders), bin/ (a stand-in `xdg-open`
// that logs its arguments) and runtime/ below `root`; the log's path.
std::string prepare_root(const testing::TempTree& root);

// The shared check helpers at /e2e/ and the page configuration.
std::optional<HttpResponse> shared_files(const HttpRequest& request);

// How many pixels of the PNG `file` have the colour of the application's own
// page's "Try again" button (WebKit's own error text is black on white);
// -1 when the file cannot be read.
long try_again_pixels(const std::string& file);

// A service worker that would answer the scanner page from its own cache,
// and the page that registers it, fills its cache and stores an item in
// local storage (stage "registered").
extern const char* const kWorker;
extern const char* const kRegisterWorker;

// Serves kRegisterWorker at the scanner page address and kWorker at /worker.js.
HttpResponse serve_worker_registration(const HttpRequest& request);

}  // namespace vardlune_lite::e2e
