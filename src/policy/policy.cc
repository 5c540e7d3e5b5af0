/*
 * Decides whether a page in a given window may call a command, and builds the table behind that
 * decision. build_site_policy() expands the declared capability into commands and grants and
 * stores them through add_grant(), which normalises remote origins. check() later reduces the
 * calling page to an origin in the same form, so plain string equality is enough. A failure while
 * building returns an error instead of a partial policy.
 */
#include "policy/policy.h"

#include <fmt/format.h>
#include <fnmatch.h>

#include <algorithm>

#include "policy/builtin_catalogue.h"
#include "policy/page_url.h"
#include "policy/site_capability.h"

namespace vardlune_lite {
namespace {

// The label is copied because fnmatch needs a terminated string. With no flags set, '*' also
// matches '/' and a leading dot; a result other than 0, errors included, counts as no match.
bool glob_matches(const std::string& pattern, std::string_view label) {
  return fnmatch(pattern.c_str(), std::string(label).c_str(), 0) == 0;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const auto& p) { return glob_matches(p, label); });
}

// A remote origin is written as scheme and host only.
std::expected<std::string, std::string> read_remote_origin(std::string_view text) {
  auto url = parse_page_url(text);
  if (!url) return std::unexpected(url.error());
  if (!url->has_authority || url->has_userinfo || url->port || url->host.empty() ||
      !(url->rest.empty() || url->rest == "/")) {
    return std::unexpected(fmt::format("`{}` is not a scheme and host", text));
  }
  return origin_of(*url);
}

// Fills in only the first placeholder; 6 is the length of "{host}". A pattern without it comes
// back unchanged.
std::string replace_host(std::string_view pattern, std::string_view host) {
  std::string out(pattern);
  if (const auto at = out.find("{host}"); at != std::string::npos) out.replace(at, 6, host);
  return out;
}

// The commands a permission name stands for.
std::expected<std::vector<std::string>, std::string> permission_commands(std::string_view name) {
  std::vector<std::string> commands;
  const auto& own = scan_permission();
  if (name == fmt::format("vardlune:{}", own.identifier)) {
    commands.assign(own.allow.begin(), own.allow.end());
    return commands;
  }
  for (const auto group : builtin_groups()) {
    if (name != default_permission_name(group)) continue;
    for (const auto& op : builtin_operations()) {
      if (op.group == group && op.in_default_set) commands.emplace_back(op.command);
    }
    return commands;
  }
  // An unknown name is an error, so a misspelt permission stops the build rather than silently
  // granting nothing.
  return std::unexpected(fmt::format("unknown permission `{}`", name));
}

}  // namespace

Policy::Policy(std::string base_origin) : base_origin_(std::move(base_origin)) {}

// All checks come before the insertion, so a failed call leaves the policy unchanged. Repeated
// grants are appended, not merged.
std::expected<void, std::string> Policy::add_grant(std::string command, Grant grant) {
  if (grant.page == PageClass::RemoteOrigin) {
    auto origin = read_remote_origin(grant.remote_origin);
    if (!origin) return std::unexpected(origin.error());
    grant.remote_origin = std::move(*origin);
  }
  for (const auto* patterns : {&grant.window_patterns, &grant.webview_patterns}) {
    for (const auto& p : *patterns) {
      // An empty pattern would match a call whose label is empty.
      if (p.empty()) return std::unexpected("empty window pattern");
    }
  }
  grants_[std::move(command)].push_back(std::move(grant));
  return {};
}

std::expected<void, std::string> Policy::check(const CallSite& call) const {
  // One prepared refusal serves each failing path, so the caller cannot tell an unknown command
  // from a wrong page or window.
  const auto refused = std::unexpected(command_not_allowed(call.command));
  const auto entry = grants_.find(call.command);
  if (entry == grants_.end()) return refused;
  const auto url = parse_page_url(call.page_url);
  // Pages carrying user information fit no grant, own content included.
  if (!url || !url->has_authority || url->has_userinfo) return refused;
  const std::string origin = origin_of(*url);
  const bool own_content = origin == base_origin_;
  for (const auto& grant : entry->second) {
    // A page of the base origin is judged only by OwnContent grants, even if a remote grant names
    // the same origin.
    const bool page_fits = own_content
                               ? grant.page == PageClass::OwnContent
                               : grant.page == PageClass::RemoteOrigin && grant.remote_origin == origin;
    if (!page_fits) continue;
    // Either label is enough, and an empty pattern list matches nothing.
    if (any_matches(grant.window_patterns, call.window_label) ||
        any_matches(grant.webview_patterns, call.webview_label)) {
      return {};
    }
  }
  return refused;
}

const std::vector<Grant>& Policy::grants(std::string_view command) const {
  // Static, so the reference returned for an unknown command stays valid.
  static const std::vector<Grant> kNone;
  const auto it = grants_.find(command);
  return it == grants_.end() ? kNone : it->second;
}

std::vector<std::string> Policy::command_names() const {
  std::vector<std::string> names;
  for (const auto& [name, _] : grants_) names.push_back(name);
  return names;
}

std::string command_not_allowed(std::string_view name) {
  return fmt::format("Command {} not allowed by ACL", name);
}

std::expected<Policy, std::string> build_site_policy(std::string_view base_url,
                                                     std::string_view vendor_host) {
  const auto base = parse_page_url(base_url);
  if (!base || !base->has_authority) {
    return std::unexpected(fmt::format("invalid base location `{}`", base_url));
  }
  Policy policy(origin_of(*base));
  const auto& capability = site_capability();
  const std::vector<std::string> windows(capability.windows.begin(), capability.windows.end());
  const std::vector<std::string> webviews(capability.webviews.begin(), capability.webviews.end());
  std::vector<Grant> grants{{PageClass::OwnContent, "", windows, webviews}};
  for (const auto origin : capability.remote_origins) {
    grants.push_back({PageClass::RemoteOrigin, replace_host(origin, vendor_host), windows, webviews});
  }
  for (const auto permission : capability.permissions) {
    auto commands = permission_commands(permission);
    if (!commands) return std::unexpected(commands.error());
    for (const auto& command : *commands) {
      // Each command gets its own copy of the three grants: 5 scan commands and 92 built-ins make
      // 97 entries, 291 grants in all.
      for (const auto& grant : grants) {
        if (auto added = policy.add_grant(command, grant); !added) {
          return std::unexpected(added.error());
        }
      }
    }
  }
  return policy;
}

}  // namespace vardlune_lite
