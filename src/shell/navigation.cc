#include "shell/navigation.h"

#include <algorithm>

#include "base/ascii.h"
#include "policy/page_url.h"

namespace vardlune_lite {
namespace {

// Every command carries the same grants; any one of them answers whether the
// page belongs to the granted site in this window.
bool on_granted_site(const Policy& policy, std::string_view window_label, std::string_view url) {
  const auto names = policy.command_names();
  return std::ranges::any_of(names, [&](const std::string& name) {
    return policy.check({name, window_label, window_label, url}).has_value();
  });
}

bool is_web_scheme(std::string_view url) {
  const auto parsed = parse_page_url(url);
  return parsed && parsed->has_authority && (parsed->scheme == "https" || parsed->scheme == "http");
}

// An address the browser may be handed: no user name or password in it.
bool is_web_address(std::string_view url) {
  const auto parsed = parse_page_url(url);
  return is_web_scheme(url) && !parsed->has_userinfo;
}

std::string url_scheme(std::string_view url) {
  const auto colon = url.find(':');
  return colon == std::string_view::npos ? std::string() : ascii_lower(url.substr(0, colon));
}

// What the web view shows in a frame without leaving the page.  Any other
// scheme (mailto:, tel:, another application's own) is not a page: WebKit
// would replace the frame with "The URL can't be shown".
bool is_shown_in_place(std::string_view url) {
  const std::string scheme = url_scheme(url);
  return scheme.empty() || scheme == "about" || scheme == "data" || scheme == "blob" ||
         scheme == "javascript";
}

}  // namespace

NavigationVerdict judge_navigation_request(const Policy& policy, std::string_view window_label,
                                           std::string_view url, bool user_gesture, bool other_sites_shown) {
  if (!is_web_scheme(url))
    return is_shown_in_place(url) ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
  if (on_granted_site(policy, window_label, url)) return NavigationVerdict::Proceed;
  if (user_gesture && is_web_address(url)) return NavigationVerdict::OpenInBrowser;
  return other_sites_shown ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
}

NavigationVerdict judge_main_frame_response(const Policy& policy, std::string_view window_label,
                                            std::string_view url) {
  return on_granted_site(policy, window_label, url) ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
}

}  // namespace vardlune_lite
