// What a windowing backend provides to the shell core: its windows, the
// desktop around them, and the event loop.  One implementation per platform
// (gtk/ for GTK 3 + WebKitGTK; docs/macos.md maps Cocoa + WKWebView onto
// it); the build picks the files.  Every function here is called on the
// main thread unless it says otherwise.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base_directories.h"

namespace vardlune_lite {

class ShellCore;

struct Point {
  int x = 0, y = 0;
};

struct Extent {
  int width = 0, height = 0;
};

struct MonitorInfo {
  std::string name;
  Point position;  // physical pixels
  Extent size;     // physical pixels
  double scale_factor = 1.0;
};

struct WindowFlags {
  bool fullscreen, minimized, maximized, focused, decorated, resizable, maximizable, minimizable, closable,
      visible, enabled, always_on_top;
};

// One open window with its web view, as the built-in queries see it.
// Positions and sizes are physical pixels; the inner size is the web view's
// content area.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual const std::string& label() const = 0;
  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual Point inner_position() const = 0;
  virtual Point outer_position() const = 0;
  virtual Extent inner_size() const = 0;
  virtual Extent outer_size() const = 0;
  virtual WindowFlags flags() const = 0;
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  virtual std::optional<std::string> theme() const = 0;  // "light", "dark" or unknown
  virtual void toggle_maximize() = 0;
  virtual Point webview_position() const = 0;
  virtual Extent webview_size() const = 0;
  // Hands an event message to the page's script interface, if the page
  // identified by `page_token` is still the one shown.
  virtual void deliver_event(const std::string& page_token, const std::string& message_json) = 0;
};

// What the desktop around the windows offers the built-in queries: the
// screens, the pointer and the user's folders.  Main thread only.
class ShellHost : public BaseFolders {
 public:
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::vector<MonitorInfo> available_monitors() const = 0;
  virtual std::optional<Point> cursor_position() const = 0;
};

// --- Implemented by the backend the build picks (gtk/ on Linux). ---

// The desktop as the backend sees it; used after the backend has started.
std::unique_ptr<ShellHost> make_platform_host();

// Runs the application: builds it, opens the configured window when the
// event loop is ready and runs the loop until quit.  Returns an error only
// when building fails.
std::expected<void, std::string> run_platform_app(ShellCore& core);

// Queues `task` to run on the main thread.  Callable from any thread.
void post_to_main_thread(std::function<void()> task);

}  // namespace vardlune_lite
