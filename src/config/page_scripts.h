// The shell's script interface, injected into the top frame of the window's
// pages (never into frames).  Two parts:
//
//   page world     window.__VARDLUNE__ = { invoke(command, args), listen(event, handler) }
//                  and a "vardlune-ready" event on window once the document
//                  has been parsed.  It holds no privilege: it hands calls on
//                  as "vardlune:call" DOM events.
//   bridge world   an isolated script world the page cannot see.  The relay
//                  takes the calls, adds its own window.location.href and
//                  posts them to the message handler, which only exists in
//                  this world; replies and events go back as DOM events.
//
// Calls reach the relay as "vardlune:call" DOM events whose detail is JSON
// text that starts with {"id":N, so that the relay can answer any call it
// cannot read or pass on; replies go back as "vardlune:reply" events.
// Messages to the handler are JSON text (read by shell/relay_protocol.h):
//   {"command": string, "args": any, "raw": base64 string (byte bodies only),
//    "href": string, "page": the relay's random id for this document}
// Replies are JSON text {"ok": bool, "value": any}.  Events reach the relay
// as __vardluneDeliver(page, '{"handlers":[id...],"event":..., "payload":...}'),
// which drops them unless `page` is its own document's id.
#pragma once

#include <string_view>

namespace vardlune_lite {

inline constexpr std::string_view kBridgeWorldName = "vardlune-bridge";
inline constexpr std::string_view kMessageHandlerName = "vardlune";
inline constexpr std::string_view kEventDeliveryFunction = "__vardluneDeliver";

struct PageScript {
  std::string_view name;
  std::string_view page_world_source;
  std::string_view bridge_world_source;
};

// The script interface above.
const PageScript& script_interface();

}  // namespace vardlune_lite
