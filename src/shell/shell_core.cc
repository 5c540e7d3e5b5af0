/*
 * Takes a page's command call through the policy check to a built-in or the application's handler,
 * and carries event messages the other way, to open windows. Windows are held as raw pointers by
 * label, so remove_window must run before a window is destroyed.
 */
#include "shell/shell_core.h"

#include <nlohmann/json.hpp>

#include "shell/builtins.h"

namespace vardlune_lite {

ShellCore::ShellCore(AppContext context, std::shared_ptr<StateRegistry> states, CommandHandler handler,
                     const ShellHost& host)
    : context_(std::move(context)),
      states_(std::move(states)),
      handler_(std::move(handler)),
      host_(host),
      events_([this](const std::string& label, const std::string& page_token, const std::string& message) {
        // The label is looked up at delivery, so a message for a window already removed is
        // dropped.
        if (ShellWindow* target = window(label)) target->deliver_event(page_token, message);
      }) {}

void ShellCore::add_window(ShellWindow& window) { windows_[window.label()] = &window; }

void ShellCore::remove_window(std::string_view label) {
  if (const auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  events_.forget_window(label);
}

ShellWindow* ShellCore::window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void ShellCore::handle_call(ShellWindow& window, IncomingCall call, Reply reply) {
  // The relay's address and the UI process's own view of the page must both
  // pass: neither alone is trusted to name the caller.
  for (const std::string* url : {&call.page_url, &call.view_uri}) {
    // The web view carries the window's label.
    const auto allowed = context_.policy.check({call.command, window.label(), window.label(), *url});
    if (!allowed) {
      reply.fail(allowed.error());
      return;
    }
  }
  if (const BuiltinTarget* builtin = find_builtin_target(call.command)) {
    const auto result = run_builtin(*builtin, {call.command, call.args, window, call.page_token, *this});
    if (result) {
      // Strings that are not UTF-8 get U+FFFD; by default dump would throw.
      reply.succeed(result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else {
      reply.fail(result.error());
    }
    return;
  }
  // An empty handler counts as declining. The handler gets a copy of the reply, so it must return
  // false only when it has not answered, or the call is answered twice.
  if (!handler_ || !handler_(call.command, call.args, reply, *states_)) {
    reply.fail(command_not_found(call.command));
  }
}

}  // namespace vardlune_lite
