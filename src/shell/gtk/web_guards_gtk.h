// What the web view may not do on its own: write files (downloads) or
// replace the page with a local file (a file dropped on the window).  The
// application changes nothing on disk except through its commands.
#pragma once

#include <webkit2/webkit2.h>

namespace vardlune_lite {

// Cancels every download the web context starts.  Call once per context.
void refuse_downloads(WebKitWebContext* context);

// Keeps the view from opening local files or new windows.
void guard_navigation(WebKitWebView* view);

}  // namespace vardlune_lite
