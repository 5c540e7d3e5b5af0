#include "shell/open_in_browser.h"

#include <system_error>
#include <thread>

#include "platform/process.h"

namespace vardlune_lite {

bool BrowserGate::admit() {
  if (used_ == inputs_ || outstanding_.load()) return false;
  used_ = inputs_;
  outstanding_.store(true);
  return true;
}

BrowserGate& browser_gate() {
  // Never destroyed: a waiting thread may still tell it after main returns.
  static auto* gate = new BrowserGate;
  return *gate;
}

bool open_in_browser(std::string url, BrowserGate& gate) {
  if (!gate.admit()) return false;
  // The thread owns its copy of the address and waits for the child; a
  // failure to start or a non-zero exit leaves the window as it is.
  try {
    std::thread([url = std::move(url), &gate] {
      // The browser is the user's: it stays when the application quits.
      [[maybe_unused]] const auto ran =
          run_captured(std::string(browser_program()), {url}, CaptureOptions{.users_program = true});
      gate.finished();
    }).detach();
  } catch (const std::system_error&) {
    gate.finished();
    return false;
  }
  return true;
}

}  // namespace vardlune_lite
