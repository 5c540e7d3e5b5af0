/*
 * Splits an absolute URL into lower-cased scheme and host, port and remainder, and writes the
 * origin back as one string for comparison. parse_page_url() works from left to right and stops at
 * the first error, using the small helpers for characters, ports and hosts. Normalising happens
 * during parsing, so origin_of() only joins the fields.
 */
#include "policy/page_url.h"

#include <fmt/format.h>

#include <charconv>

#include "base/ascii.h"

namespace vardlune_lite {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "http" || scheme == "ws") return 80;
  return std::nullopt;
}

// Expects a host already in lower case, which is why the bracketed form accepts only a to f as hex
// letters. It checks characters, not address structure; the minimum of 3 means brackets with
// something between them.
bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!is_digit(c) && !(c >= 'a' && c <= 'f') && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.') return false;
  }
  return true;
}

std::expected<std::optional<std::uint16_t>, std::string> read_port(std::string_view digits) {
  // An empty port ("host:") means no port, as browsers read it.
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  // from_chars takes no sign or leading space for an unsigned value and stops at the first
  // non-digit, so the end check refuses "80x". 65536 fits in unsigned and is caught by the range
  // test.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value > 65535) {
    return std::unexpected(fmt::format("invalid port `{}`", digits));
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<PageUrl, std::string> parse_page_url(std::string_view text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') {
      return std::unexpected("URL holds a space, control character or backslash");
    }
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text.front())) {
    return std::unexpected(fmt::format("`{}` is not an absolute URL", text));
  }
  for (char c : text.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
      return std::unexpected(fmt::format("`{}` has an invalid scheme", text));
    }
  }
  PageUrl url;
  url.scheme = ascii_lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) {
    url.rest = std::string(rest);
    return url;
  }
  rest.remove_prefix(2);
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  url.rest = authority_end == std::string_view::npos ? "" : std::string(rest.substr(authority_end));
  url.has_authority = true;
  // The last '@' ends the user information, so "a@b@h" has host "h".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.has_userinfo = true;
    authority.remove_prefix(at + 1);
  }
  // The port follows the last ':' that is outside an IPv6 literal.
  const auto bracket = authority.rfind(']');
  const auto port_colon = authority.rfind(':');
  std::string_view host = authority;
  // In "[::1]:8080" the last colon follows the bracket and starts the port; in "[::1]" it lies
  // inside, so there is no port.
  if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
    auto port = read_port(authority.substr(port_colon + 1));
    if (!port) return std::unexpected(port.error());
    url.port = *port;
    host = authority.substr(0, port_colon);
  }
  url.host = ascii_lower(host);
  if (!valid_host(url.host) && !(url.host.empty() && url.scheme == "file")) {
    return std::unexpected(fmt::format("`{}` has an invalid host", text));
  }
  if (url.port && url.port == default_port(url.scheme)) url.port.reset();
  return url;
}

// URLs without an authority all give the same empty string, so test has_authority before comparing
// origins.
std::string origin_of(const PageUrl& url) {
  if (!url.has_authority) return {};
  std::string origin = url.scheme + "://" + url.host;
  if (url.port) origin += fmt::format(":{}", *url.port);
  return origin;
}

}  // namespace vardlune_lite
