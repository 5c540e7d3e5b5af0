/*
 * Assembles the application context from compiled-in values and stops at the first one that cannot
 * be read. The scanner page address is made once and then feeds the URL check, the site policy and
 * the main window, so the three agree. check_command_policy builds the same policy again from the
 * same constants and therefore needs no context.
 */
#include "config/app_context.h"

#include <fmt/format.h>

#include <charconv>

#include "config/identity.h"
#include "policy/page_url.h"

namespace vardlune_lite {
namespace {

WindowConfig main_window(std::string url) {
  WindowConfig window;
  window.label = "main";
  window.url = std::move(url);
  window.title = kProductName;
  // The opening size has to stay at or above the minimum; here it exceeds it by 260 by 180 units.
  window.size = {1160, 820};
  window.min_size = {900, 640};
  return window;
}

// Only checks the address; the parsed result is dropped and callers go on using the text.
std::expected<void, std::string> read_url(std::string_view text) {
  auto url = parse_page_url(text);
  if (!url) return std::unexpected(url.error());
  if (!url->has_authority) return std::unexpected(fmt::format("`{}` has no host", text));
  return {};
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  std::string_view rest = text;
  // Each pass cuts one number off the front of rest, and the first two also cut the dot after it.
  // A sign, an empty part or a number too large for unsigned makes from_chars fail.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), *parts[i]);
    const auto used = static_cast<std::size_t>(end - rest.data());
    // A lone zero is allowed but a padded number is not: 1.0.3 passes, while 1.02.3 fails because
    // "02" uses two characters and starts with 0.
    const bool leading_zero = used > 1 && rest.front() == '0';
    if (ec != std::errc() || used == 0 || leading_zero) {
      return std::unexpected(fmt::format("invalid version `{}`", text));
    }
    rest.remove_prefix(used);
    if (i < 2) {
      if (!rest.starts_with('.')) return std::unexpected(fmt::format("invalid version `{}`", text));
      rest.remove_prefix(1);
    }
  }
  // Text after the third number is refused, so 1.2.3-beta fails here.
  if (!rest.empty()) return std::unexpected(fmt::format("invalid version `{}`", text));
  return version;
}

std::expected<AppContext, std::string> build_app_context() {
  // Read as a semantic version to make sure the compiled text is one.
  if (auto version = parse_semantic_version(kAppVersion); !version) return std::unexpected(version.error());
  const std::string page = scanner_page_url();
  // The page is the window's content, the development address and the base
  // location of the application's own content alike.
  if (auto read = read_url(page); !read) return std::unexpected(read.error());
  auto policy = build_site_policy(page, vendor_host());
  if (!policy) return std::unexpected(policy.error());
  return AppContext{
      .identity = {kProductName, kAppVersion, kAppIdentifier, kPackageName},
      .windows = {main_window(page)},
      .icon = draw_window_icon(),
      .policy = std::move(*policy),
      .page_scripts = {script_interface()},
  };
}

std::expected<void, std::string> check_command_policy(std::string_view command, std::string_view window_label,
                                                      std::string_view page_url) {
  const auto policy = build_site_policy(scanner_page_url(), vendor_host());
  if (!policy) return std::unexpected(policy.error());
  return policy->check({command, window_label, window_label, page_url});
}

}  // namespace vardlune_lite
