/*
 * Keeps all listeners in one flat list in order of registration and turns an emitted event into
 * one message per listening page. The id that listen hands out is what unlisten later needs, while
 * forget_window goes by the label alone. emit copies the matching handler ids into groups before
 * it calls deliver_, so the callback never runs during a walk of the list.
 */
#include "shell/event_hub.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

namespace vardlune_lite {

std::uint64_t EventHub::listen(std::string window_label, std::string page_token, std::string event,
                               std::uint64_t handler_id) {
  const std::uint64_t id = next_event_id_++;
  listeners_.push_back({std::move(window_label), std::move(page_token), std::move(event), id, handler_id});
  return id;
}

// All three values must match, so an id given with another window's label or another event removes
// nothing.
void EventHub::unlisten(std::string_view window_label, std::string_view event, std::uint64_t event_id) {
  std::erase_if(listeners_, [&](const Listener& l) {
    return l.window_label == window_label && l.event == event && l.event_id == event_id;
  });
}

void EventHub::forget_window(std::string_view window_label) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.window_label == window_label; });
}

void EventHub::emit(std::string_view event, std::string_view payload_json,
                    std::optional<std::string_view> target) {
  // One message per page, naming all of that page's handlers.
  std::map<std::pair<std::string, std::string>, std::vector<std::uint64_t>> pages;
  for (const auto& l : listeners_) {
    if (l.event != event || (target && l.window_label != *target)) continue;
    pages[{l.window_label, l.page_token}].push_back(l.handler_id);
  }
  // With nobody listening the payload is not even parsed.
  if (pages.empty()) return;
  auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  // Text that does not parse arrives as a null payload; the event itself is still delivered.
  if (payload.is_discarded()) payload = nullptr;
  for (const auto& [page, handlers] : pages) {
    const nlohmann::json message{{"handlers", handlers}, {"event", event}, {"payload", payload}};
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
    deliver_(page.first, page.second, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

bool EventHub::valid_event_name(std::string_view event) {
  return !event.empty() && std::ranges::all_of(event, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace vardlune_lite
