#include "shell/open_in_browser.h"

#include <system_error>
#include <thread>

#include "platform/process.h"

namespace vardlune_lite {

void BrowserGate::note_key_press(unsigned key) {
  if (held_.insert(key).second) ++gestures_;
}

bool BrowserGate::admit() {
  if (used_ == gestures_) return false;
  used_ = gestures_;
  return true;
}

BrowserGate& browser_gate() {
  static BrowserGate gate;
  return gate;
}

bool open_in_browser(std::string url, BrowserGate& gate) {
  if (!gate.admit()) return false;
  // The thread owns its copy of the address and waits for the child; a
  // failure to start or a non-zero exit leaves the window as it is.
  try {
    std::thread([url = std::move(url)] {
      // The browser is the user's: it stays when the application quits.
      [[maybe_unused]] const auto ran =
          run_captured(std::string(browser_program()), {url}, CaptureOptions{.users_program = true});
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace vardlune_lite
