// What one running application holds, independent of the windowing
// backend: the context, the shared state, the command handler, the page
// event listeners and the open windows.  Owned by AppBuilder::run for the
// life of the event loop; used on the main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
#include "config/app_context.h"
#include "shell/event_hub.h"
#include "shell/platform.h"
#include "shell/shell.h"

namespace vardlune_lite {

// One command call as the backend received it from a page.
struct IncomingCall {
  std::string command;
  CallArgs args;
  std::string page_url;    // read by the script interface's isolated relay
  std::string view_uri;    // the web view's URI as the UI process knows it
  std::string page_token;  // the relay's id for the calling document
};

class ShellCore {
 public:
  ShellCore(AppContext context, std::shared_ptr<StateRegistry> states, CommandHandler handler);

  const AppContext& context() const { return context_; }
  EventHub& events() { return events_; }

  // Windows register themselves while they are open; the core does not own them.
  void add_window(ShellWindow& window);
  void remove_window(std::string_view label);
  ShellWindow* window(std::string_view label) const;

  // Command intake.  Both page addresses must pass the policy for the
  // window, else the call is refused with "Command {name} not allowed by ACL"
  // and nothing of it runs.  Then a built-in runs at once, or the call goes
  // to the application's handler ("Command {name} not found" when it
  // declines).  `reply` is answered exactly once, possibly later from a
  // worker thread.
  void handle_call(ShellWindow& window, IncomingCall call, Reply reply);

 private:
  AppContext context_;
  std::shared_ptr<StateRegistry> states_;
  CommandHandler handler_;
  EventHub events_;
  std::map<std::string, ShellWindow*, std::less<>> windows_;
};

}  // namespace vardlune_lite
