// The application's window on an X display without a window manager: found
// and resized the way a user would drag it, so it can be photographed at the
// sizes the page is designed for.
#pragma once

#include <expected>
#include <string>

namespace vardlune_lite::e2e {

struct WindowSize {
  int width;
  int height;
};

// Resizes the largest mapped top-level window so that its content (below the
// in-window menu bar, whose height is what the window has beyond
// `content_now.height`) measures `content`.  Returns the window's X id in the
// form `import -window` takes.
std::expected<std::string, std::string> resize_main_window(const std::string& display, WindowSize content_now,
                                                           WindowSize content);

}  // namespace vardlune_lite::e2e
