// Stand-ins for what a backend provides: a window that records the events
// handed to it and answers the queries with fixed values, and a desktop
// with fixed screens and folders.  With them a ShellCore runs in a test
// exactly as it runs behind a real window.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/reply.h"
#include "config/app_context.h"
#include "shell/platform.h"
#include "shell/shell_core.h"

namespace vardlune_lite::testing {

// The inner and outer values differ, so a query that mixes them up fails its test. Apart from the
// recorded events, only the maximized flag changes.
class FakeWindow final : public ShellWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  std::string title() const override { return "Vardlune Lite"; }
  double scale_factor() const override { return 2.0; }
  Point inner_position() const override { return {110, 95}; }
  Point outer_position() const override { return {100, 60}; }
  Extent inner_size() const override { return {2320, 1640}; }
  Extent outer_size() const override { return {2340, 1710}; }
  // Built afresh on each call from the current maximized value, so a toggle shows in the next
  // query.
  WindowFlags flags() const override {
    return {.fullscreen = false,
            .minimized = false,
            .maximized = maximized,
            .focused = true,
            .decorated = true,
            .resizable = true,
            .maximizable = true,
            .minimizable = true,
            .closable = true,
            .visible = true,
            .enabled = true,
            .always_on_top = false};
  }
  // This window reports no screen of its own, even though FakeHost lists two.
  std::optional<MonitorInfo> current_monitor() const override { return std::nullopt; }
  std::optional<std::string> theme() const override { return "dark"; }
  void toggle_maximize() override { maximized = !maximized; }
  Point webview_position() const override { return inner_position(); }
  Extent webview_size() const override { return inner_size(); }
  // Records every event in order and does not look at the token. Choosing the right document is
  // the core's work, and the stored token lets a test check that choice.
  void deliver_event(const std::string& page_token, const std::string& message_json) override {
    delivered.emplace_back(page_token, message_json);
  }

  bool maximized = false;
  std::vector<std::pair<std::string, std::string>> delivered;  // page token, message

 private:
  std::string label_;
};

class FakeHost final : public ShellHost {
 public:
  // The first entry counts as primary, so a test that changes the list must leave at least one
  // screen in it.
  std::optional<MonitorInfo> primary_monitor() const override { return monitors.front(); }
  std::vector<MonitorInfo> available_monitors() const override { return monitors; }
  std::optional<Point> cursor_position() const override { return Point{12, 34}; }
  // A folder absent from the map is reported as nullopt, which is how a test gets an unavailable
  // base directory.
  std::optional<std::string> folder(BaseFolder which) const override {
    const auto it = folders.find(which);
    return it == folders.end() ? std::nullopt : std::optional(it->second);
  }

  // The screens touch without overlapping: left covers x from 0 to 1919 and right starts at 1920.
  // A point at x 2000 is therefore on the right one, and x -5 is on neither.
  std::vector<MonitorInfo> monitors{{"left", {0, 0}, {1920, 1080}, 1.0},
                                    {"right", {1920, 0}, {2560, 1440}, 2.0}};
  std::map<BaseFolder, std::string> folders{{BaseFolder::Home, "/home/ann"},
                                            {BaseFolder::Data, "/home/ann/.local/share"},
                                            {BaseFolder::Config, "/home/ann/.config"}};
};

// One reply as the page would get it.
struct Answer {
  // Tells a failed reply from no reply at all, since ok is false in both cases.
  bool done = false;
  bool ok = false;
  std::string json;
};

// The callback holds its own reference to the record, so a reply may run after the function that
// made the call has returned.
inline Reply recording(std::shared_ptr<Answer> answer) {
  return Reply([answer](bool ok, std::string json_text) {
    answer->done = true;
    answer->ok = ok;
    answer->json = std::move(json_text);
  });
}

}  // namespace vardlune_lite::testing
