// What the web view may not do on its own: write files (downloads), replace
// the page with a local file (a file dropped on the window), open windows,
// or leave the granted site (see shell/navigation.h).  The application
// changes nothing on disk except through its commands.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vardlune_lite {

class Policy;

// Cancels every download the web context starts.  Call once per context.
void refuse_downloads(WebKitWebContext* context);

// Keeps the view of window `window_label` on the site `policy` grants.
// `policy` and the label must outlive the view.
void guard_navigation(WebKitWebView* view, const Policy& policy, const std::string& window_label);

// Removes the service workers and their caches that earlier runs stored,
// keeping the rest of the web data, then calls `done` on the main thread
// with an empty text, or with what went wrong.  A worker registered by any
// page of the site would otherwise answer the scanner page's address itself.
void clear_service_workers(WebKitWebContext* context, std::function<void(std::string error)> done);

}  // namespace vardlune_lite
