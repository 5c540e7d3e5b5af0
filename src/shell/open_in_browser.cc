#include "shell/open_in_browser.h"

#include <thread>

#include "platform/process.h"

namespace vardlune_lite {

void open_in_browser(std::string url) {
  // The thread owns its copy of the address and waits for the child; a
  // failure to start or a non-zero exit leaves the window as it is.
  std::thread([url = std::move(url)] {
    [[maybe_unused]] const auto ran = run_captured(std::string(browser_program()), {url});
  }).detach();
}

}  // namespace vardlune_lite
