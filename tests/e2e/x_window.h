// The application's window on an X display without a window manager: found
// and resized the way a user would drag it, so it can be photographed at the
// sizes the page is designed for.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace vardlune_lite::e2e {

struct WindowSize {
  int width;
  int height;
};

// A shown top-level window: its X id and its size.
struct FoundWindow {
  unsigned long id;
  int width;
  int height;
};

// The shown top-level window whose name is `title` (GTK's hidden leader
// window carries the same name); nullopt when there is none.
std::optional<FoundWindow> find_window(const std::string& display, const std::string& title);

// Asks window `id` to close the way a window manager does when the user
// clicks its close button (WM_DELETE_WINDOW).
std::expected<void, std::string> ask_window_to_close(const std::string& display, unsigned long id);

// Resizes the largest mapped top-level window so that its content (below the
// in-window menu bar, whose height is what the window has beyond
// `content_now.height`) measures `content`.  Returns the window's X id in the
// form `import -window` takes.
std::expected<std::string, std::string> resize_main_window(const std::string& display, WindowSize content_now,
                                                           WindowSize content);

}  // namespace vardlune_lite::e2e
