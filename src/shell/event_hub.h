// Page event listeners: which page of which window listens to which event
// under which of its handler ids.  Main thread only; other threads reach it
// through post_to_main_thread (see ProgressEvents in app_builder.cc).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite {

class EventHub {
 public:
  // Called once per emit and listening page with the message for the
  // page's script interface: {"handlers":[ids],"event":name,"payload":value}.
  using Deliver = std::function<void(const std::string& window_label, const std::string& page_token,
                                     const std::string& message_json)>;

  explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Returns the event id that unlisten() takes.
  std::uint64_t listen(std::string window_label, std::string page_token, std::string event,
                       std::uint64_t handler_id);
  void unlisten(std::string_view window_label, std::string_view event, std::uint64_t event_id);

  // Drops every listener of a window, when its page is replaced.
  void forget_window(std::string_view window_label);

  // Delivers to every listener of `event`, or only to those in the window
  // labelled `target`.  `payload_json` must be JSON text.
  void emit(std::string_view event, std::string_view payload_json,
            std::optional<std::string_view> target = std::nullopt);

  // Event names are letters, digits, '-', '/', ':' and '_'.
  static bool valid_event_name(std::string_view event);

 private:
  struct Listener {
    std::string window_label;
    std::string page_token;
    std::string event;
    std::uint64_t event_id;
    std::uint64_t handler_id;
  };
  Deliver deliver_;
  std::vector<Listener> listeners_;
  std::uint64_t next_event_id_ = 1;
};

}  // namespace vardlune_lite
