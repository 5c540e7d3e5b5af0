// Desktops that follow freedesktop.org: the default handler for the address.
#include "shell/open_in_browser.h"

namespace vardlune_lite {

std::string_view browser_program() { return "xdg-open"; }

}  // namespace vardlune_lite
