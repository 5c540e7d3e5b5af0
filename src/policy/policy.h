// The page access policy: which page, in which window, may call which
// command.  A map from exact command name to grants; a call passes when one
// grant fits the calling page and window.  Built once at start-up and only
// read afterwards, so any thread may check calls without coordination.
//
// How page URLs are compared (see page_url.h for the reader):
//   - scheme and host compare after lower-casing; "https://h:443" equals
//     "https://h"; any other explicit port is a different origin;
//   - a URL carrying user information ("https://u@h/") fits no grant;
//   - a host with a trailing dot, an opaque URL (about:, data:, blob:,
//     javascript:) and anything the reader rejects fit no grant.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite {

enum class PageClass { OwnContent, RemoteOrigin };

struct Grant {
  PageClass page = PageClass::OwnContent;
  std::string remote_origin;                  // "https://host", RemoteOrigin grants only
  std::vector<std::string> window_patterns;   // glob patterns on the window label
  std::vector<std::string> webview_patterns;  // glob patterns on the web view label
};

struct CallSite {
  std::string_view command;
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view page_url;
};

class Policy {
 public:
  // `base_origin`: scheme, host and port of the application's content, as
  // origin_of() writes it; pages of that origin are own content.
  explicit Policy(std::string base_origin);

  // Build step only.  Fails when a remote origin or a pattern cannot be read.
  std::expected<void, std::string> add_grant(std::string command, Grant grant);

  // Passes, or fails with "Command {name} not allowed by ACL".
  std::expected<void, std::string> check(const CallSite& call) const;

  // The grants of one command name, in order; empty when it has none.
  const std::vector<Grant>& grants(std::string_view command) const;
  std::vector<std::string> command_names() const;  // sorted
  const std::string& base_origin() const { return base_origin_; }

 private:
  std::string base_origin_;
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
};

// "Command {name} not allowed by ACL"
std::string command_not_allowed(std::string_view name);

// The compiled policy of this application for the scanner page at
// `base_url`, whose two granted remote origins are https on `vendor_host`
// with and without the www. prefix.
std::expected<Policy, std::string> build_site_policy(std::string_view base_url, std::string_view vendor_host);

}  // namespace vardlune_lite
