// Which pages the window may show.  The window stays on the site the page
// access policy grants: a page of any other site would get the window (and
// no address bar) without getting the commands, and a link to it is better
// served by the user's own browser.  Backends ask twice: before a request
// leaves (every frame) and when the main frame's response arrives.
#pragma once

#include <string_view>

#include "policy/policy.h"

namespace vardlune_lite {

enum class NavigationVerdict {
  Proceed,        // let the web view go on
  OpenInBrowser,  // hand the address to the user's browser; the window stays
  Refuse,         // drop the navigation; the window stays
};

// Before the request of a navigation in any frame of window `window_label`.
// Local files, and addresses the web view cannot show (mailto:, tel:, other
// applications' schemes), are refused everywhere.  A web address (http or https) of
// another site opens in the browser when the user started the navigation
// and is refused before its request leaves when a script did: WebKitGTK
// does not say at this point whether the navigation is the main frame's,
// so frames of other sites load only with `other_sites_shown` (a test
// build's setting).  Everything else proceeds.
NavigationVerdict judge_navigation_request(const Policy& policy, std::string_view window_label,
                                           std::string_view url, bool user_gesture,
                                           bool other_sites_shown = false);

// When the main frame's response for `url` arrives (redirects resolved):
// only pages that the policy grants commands to may become the window's page.
NavigationVerdict judge_main_frame_response(const Policy& policy, std::string_view window_label,
                                            std::string_view url);

}  // namespace vardlune_lite
