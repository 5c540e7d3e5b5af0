// The WebKitGTK side of the script interface (see config/page_scripts.h):
// injection into the top frame, the reply-capable message handler in the
// isolated bridge world, and replies that are always completed on the main
// thread, whichever thread finishes the command.  The messages themselves
// are the core's (shell/relay_protocol.h); only strings pass through here.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "bridge/reply.h"
#include "config/page_scripts.h"
#include "shell/relay_protocol.h"

namespace vardlune_lite {

// Adds both parts of `script` to the top frame only and registers the
// message handler in the bridge world.  Connect the
// "script-message-with-reply-received" handler before calling this.
std::expected<void, std::string> install_script_interface(WebKitUserContentManager* manager,
                                                          const PageScript& script);

// Reads one relay message; `view_uri` is left for the caller to fill in.
std::expected<IncomingCall, std::string> read_script_message(JSCValue* value);

// A reply handle answering `reply`.  It takes its own references; they are
// released on the main thread.
Reply script_reply(WebKitScriptMessageReply* reply, JSCValue* value);

}  // namespace vardlune_lite
