/*
 * Inert hooks: set-up always succeeds and other sites stay refused.
 */
#include "shell/gtk/network_hooks.h"

namespace vardlune_lite {

std::expected<void, std::string> apply_network_hooks(WebKitWebContext*) { return {}; }

bool other_sites_allowed() { return false; }

}  // namespace vardlune_lite
