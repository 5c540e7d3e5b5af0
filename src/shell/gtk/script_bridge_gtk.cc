/*
 * Connects page scripts to the core through WebKit's script messages. Installation injects the two
 * scripts and registers the handler; each message is then read into an IncomingCall, and
 * script_reply wraps its WebKit reply in a handle that any thread may complete. Both the answer
 * and the release of WebKit objects are moved to the main thread.
 */
#include "shell/gtk/script_bridge_gtk.h"

#include <fmt/format.h>
#include <glib.h>

#include <memory>

#include "shell/local_page.h"
#include "shell/platform.h"

namespace vardlune_lite {
namespace {

// WebKit objects may only be touched on the main thread, releases included.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// Runs on whichever thread drops the last reference. It deletes directly when that thread owns the
// main context, and otherwise posts the deletion there.
void release_on_main_thread(PendingReply* pending) {
  if (g_main_context_is_owner(g_main_context_default())) {
    delete pending;
  } else {
    post_to_main_thread([pending] { delete pending; });
  }
}

}  // namespace

std::expected<void, std::string> install_script_interface(WebKitUserContentManager* manager,
                                                          const PageScript& script) {
  const std::string world(kBridgeWorldName);
  const std::string handler(kMessageHandlerName);
  const std::string page_source(script.page_world_source);
  const std::string bridge_source(script.bridge_world_source);
  // The application's own local page gets no interface at all.
  const std::string local_page(kLocalPagePattern);
  // The list passed to WebKit is null-terminated; the null before it in each call is the allow
  // list, meaning no restriction by address beyond this block.
  const char* const blocked[] = {local_page.c_str(), nullptr};
  WebKitUserScript* page =
      webkit_user_script_new(page_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, blocked);
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridge_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, blocked);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_content_manager_add_script(manager, page);
  webkit_user_script_unref(bridge);
  webkit_user_script_unref(page);
  // Registered in the bridge's world only, so scripts in the page's own world do not see the
  // handler.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                              world.c_str())) {
    return std::unexpected(fmt::format("could not register the script message handler `{}`", handler));
  }
  return {};
}

std::expected<IncomingCall, std::string> read_script_message(JSCValue* value) {
  // Other JavaScript values are refused here, because the conversion below would turn a number or
  // object into text instead of failing.
  if (!jsc_value_is_string(value)) return std::unexpected("malformed command call");
  char* text = jsc_value_to_string(value);
  auto call = read_relay_message(text);
  g_free(text);
  return call;
}

Reply script_reply(WebKitScriptMessageReply* reply, JSCValue* value) {
  // The message signal lends its objects only for the duration of the handler, while the command
  // may finish much later, hence the extra references.
  auto* raw = new PendingReply{webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  std::shared_ptr<PendingReply> pending(raw, release_on_main_thread);
  return Reply([pending](bool ok, std::string json_text) {
    // The envelope is built on the calling thread and only the finished text travels. The posted
    // task holds its own share of `pending`, so the reply and context stay valid even if the Reply
    // handle is gone by then.
    post_to_main_thread([pending, text = reply_envelope(ok, json_text)] {
      JSCValue* answer = jsc_value_new_string(pending->context, text.c_str());
      webkit_script_message_reply_return_value(pending->reply, answer);
      g_object_unref(answer);
    });
  });
}

}  // namespace vardlune_lite
