// The protocol between the script interface's relay (config/page_scripts.h)
// and the shell, independent of the web view that carries it.  A backend
// passes the relay's message text in and the texts below out; it never
// reads or writes the messages itself.
//
//   relay -> shell   {"command": string, "args": any, "raw": base64 string
//                     (byte bodies only), "href": string, "page": string}
//   shell -> relay   reply envelope {"ok": bool, "value": any}
//   shell -> page    __vardluneDeliver(page, '{"handlers":[...],"event":...,"payload":...}')
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"

namespace vardlune_lite {

// One command call as a page sent it.
struct IncomingCall {
  std::string command;
  CallArgs args;
  std::string page_url;    // read by the relay, in the isolated world
  std::string view_uri;    // the web view's URI as the backend knows it; the backend fills it in
  std::string page_token;  // the relay's id for the calling document
};

// Reads one relay message; "malformed command call" when it is not one.
std::expected<IncomingCall, std::string> read_relay_message(std::string_view text);

// The reply envelope for a success value or a failure value (JSON text).
std::string reply_envelope(bool ok, std::string_view json_text);

// The JavaScript that hands one event message to the relay of the page
// identified by `page_token`; run in the relay's world.
std::string event_delivery_script(std::string_view page_token, std::string_view message_json);

// Standard base64 (RFC 4648, with padding); nullopt-like failure on any
// other character.
std::expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace vardlune_lite
