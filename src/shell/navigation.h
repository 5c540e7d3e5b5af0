// Which pages the window may show.  The window stays on the site the page
// access policy grants: a page of any other site would get the window (and
// no address bar) without getting the commands, and a link to it is better
// served by the user's own browser.  Backends ask twice: before a request
// leaves (every frame) and when the main frame's response arrives.
#pragma once

#include <string_view>

#include "config/policy.h"

namespace vardlune_lite {

enum class NavigationVerdict {
  Proceed,        // let the web view go on
  OpenInBrowser,  // hand the address to the user's browser; the window stays
  Refuse,         // drop the navigation; the window stays
};

// Before the request of a navigation in any frame of window `window_label`.
// Local files are refused everywhere; a navigation the user started towards
// another site (http or https) opens in the browser; everything else
// proceeds, since frames may show other sites.
NavigationVerdict judge_navigation_request(const Policy& policy, std::string_view window_label,
                                           std::string_view url, bool user_gesture);

// When the main frame's response for `url` arrives (redirects resolved):
// only pages that the policy grants commands to may become the window's page.
NavigationVerdict judge_main_frame_response(const Policy& policy, std::string_view window_label,
                                            std::string_view url);

}  // namespace vardlune_lite
