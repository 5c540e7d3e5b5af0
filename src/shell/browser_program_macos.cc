// macOS: Launch Services opens the address in the default browser.
#include "shell/open_in_browser.h"

namespace vardlune_lite {

std::string_view browser_program() { return "open"; }

}  // namespace vardlune_lite
