// A strict reader for the absolute URLs that the web view reports for a
// page, reduced to what the page access policy compares: scheme, user
// information, host and port.  Anything the reader does not fully
// understand is a failure, and the policy refuses pages it cannot read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite {

struct PageUrl {
  std::string scheme;          // lower case, without ':'
  bool has_authority = false;  // "//" followed the scheme
  bool has_userinfo = false;   // a '@' appeared in the authority
  std::string host;            // lower case; IPv6 literals keep their brackets
  // The explicit port, with the scheme's default port (80 for http, 443 for
  // https) folded to none, so "https://h:443/" and "https://h/" compare equal.
  std::optional<std::uint16_t> port;
  std::string rest;  // path, query and fragment as given
};

// Reads an absolute URL.  Fails on a missing or malformed scheme, a port
// that is not a decimal number up to 65535, a host with characters outside
// letters, digits, '-' and '.' (or a bracketed IPv6 literal), and on any
// space, control character or backslash anywhere in the text.
std::expected<PageUrl, std::string> parse_page_url(std::string_view text);

// Scheme, host and port as one comparable value: "https://www.example.com",
// "http://127.0.0.1:8080".  Empty for URLs without an authority.
std::string origin_of(const PageUrl& url);

}  // namespace vardlune_lite
