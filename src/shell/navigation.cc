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

bool is_local_file(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  return ascii_lower(url.substr(0, colon)) == "file";
}

}  // namespace

NavigationVerdict judge_navigation_request(const Policy& policy, std::string_view window_label,
                                           std::string_view url, bool user_gesture, bool other_sites_shown) {
  if (is_local_file(url)) return NavigationVerdict::Refuse;
  if (!is_web_scheme(url) || on_granted_site(policy, window_label, url)) return NavigationVerdict::Proceed;
  if (user_gesture && is_web_address(url)) return NavigationVerdict::OpenInBrowser;
  return other_sites_shown ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
}

NavigationVerdict judge_main_frame_response(const Policy& policy, std::string_view window_label,
                                            std::string_view url) {
  return on_granted_site(policy, window_label, url) ? NavigationVerdict::Proceed : NavigationVerdict::Refuse;
}

}  // namespace vardlune_lite
