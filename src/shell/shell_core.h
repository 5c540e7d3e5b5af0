// The shell core: what one running application holds, independent of the
// windowing backend (the context, the shared state, the command handler,
// the page event listeners, the open windows and the desktop around them),
// and the one road every command call takes: the policy gate, then a
// built-in or the application's handler.  Owned by AppBuilder::run for the
// life of the event loop; used on the main thread only.  Tests drive it
// with a fake window and host (tests/shell/).
//
// Core map (no GUI toolkit in any of these):
//   shell_core.h        this class: windows, events, command intake
//   relay_protocol.h    the relay's messages, the reply envelope, event scripts
//   builtins.h          the built-in operations, one table lookup per call
//   event_hub.h         page event listeners and delivery
//   navigation.h        which pages the window may show
//   menu_model.h        the standard menu bar as data
//   base_directories.h  the base-directory names of the path built-ins
//   platform.h          what a backend provides (ShellWindow, ShellHost, the loop)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
#include "bridge/state_registry.h"
#include "config/app_context.h"
#include "shell/event_hub.h"
#include "shell/platform.h"
#include "shell/relay_protocol.h"

namespace vardlune_lite {

// The handler of the application's own commands; same contract as
// dispatch_command (false: not a command of the application).
using CommandHandler = std::function<bool(std::string_view name, const CallArgs& args, Reply reply,
                                          const StateRegistry& states)>;

class ShellCore {
 public:
  // `host` must outlive the core.
  ShellCore(AppContext context, std::shared_ptr<StateRegistry> states, CommandHandler handler,
            const ShellHost& host);

  const AppContext& context() const { return context_; }
  const ShellHost& host() const { return host_; }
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
  const ShellHost& host_;
  EventHub events_;
  std::map<std::string, ShellWindow*, std::less<>> windows_;
};

}  // namespace vardlune_lite
