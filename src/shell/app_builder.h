// The web-view application shell, as the program sees it: an application
// builder with a typed shared-state registry and a handler for the
// application's own commands, run with the compiled application context.
//
// The neutral shell core is mapped in shell_core.h; gtk/ adapts it to
// GTK 3 + WebKitGTK, and docs/macos.md maps it onto Cocoa + WKWebView.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
#include "bridge/state_registry.h"
#include "config/app_context.h"
#include "shell/shell_core.h"

namespace vardlune_lite {

// Used on the main thread only, before run().
class AppBuilder {
 public:
  // Default settings: the standard menu bar, no menu of the program's own.
  AppBuilder();

  // Registers the shared state of type T; fails with "state for type '{type}'
  // is already being managed" when T was registered before.
  template <class T>
  std::expected<void, std::string> manage(std::shared_ptr<T> value) {
    return states_->manage(std::move(value));
  }

  void invoke_handler(CommandHandler handler);

  // Builds the application (built-in operations, menu bar, event loop),
  // creates the configured window once the loop is ready and runs the loop
  // on the calling thread until the application quits.  Returns an error
  // when building fails; a window that cannot be created is fatal inside.
  std::expected<void, std::string> run(AppContext context);

 private:
  std::shared_ptr<StateRegistry> states_;
  CommandHandler handler_;
};

}  // namespace vardlune_lite
