/*
 * Checks which page may call which command from which window, and how page addresses are read to
 * decide it. A call site is a command, its window and webview labels and the page's URL; the
 * policy reduces the URL to an origin and looks for a grant of that command that fits both origin
 * and window. The tests run a table of call sites through the site policy, then look at the grants
 * inside it, the catalogue of built-in operations they come from, and the grants that must be
 * rejected. The last table tests the URL reader on its own, since the decisions rest on the
 * origins it gives.
 */
#include "policy/policy.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "config/app_context.h"
#include "config/identity.h"
#include "policy/builtin_catalogue.h"
#include "policy/page_url.h"

namespace vardlune_lite {
namespace {

// "{host}" stands for the vendor host, "{HOST}" for it in upper case.
std::string expand(std::string_view text) {
  std::string out(text);
  std::string upper = vendor_host();
  // The cast matters because std::toupper is undefined for negative values, which a plain char may
  // hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& [key, value] :
       {std::pair{std::string("{host}"), vendor_host()}, std::pair{std::string("{HOST}"), upper}}) {
    // The search starts again from the front after each replacement, so it ends only because the
    // host does not contain the placeholder itself.
    for (auto at = out.find(key); at != std::string::npos; at = out.find(key)) {
      out.replace(at, key.size(), value);
    }
  }
  return out;
}

// Own content is the origin of the scanner page; the two remote origins are derived from the
// vendor host.
Policy site_policy() {
  auto policy = build_site_policy(scanner_page_url(), vendor_host());
  EXPECT_TRUE(policy.has_value()) << policy.error();
  return std::move(*policy);
}

// `passes` is the expected decision, and `window` serves as both the window and the webview label.
struct Case {
  std::string_view command;
  std::string_view window;
  std::string_view url;
  bool passes;
};

constexpr Case kCases[] = {
    // The scanner site in window main.
    {"scan_default_locations", "main", "https://www.{host}/free-mac-storage-scanner", true},
    {"cancel_scan", "main", "https://www.{host}/other/page?q=1#part", true},
    {"scan_environment", "main", "https://www.{host}", true},
    {"move_paths_to_trash", "main", "https://{host}/free-mac-storage-scanner", true},
    {"open_full_disk_access_settings", "main", "https://{host}/?x#y", true},
    {"plugin:window|title", "main", "https://www.{host}/free-mac-storage-scanner", true},
    {"plugin:event|listen", "main", "https://{host}/", true},
    {"plugin:tray|new", "main", "https://www.{host}/", true},
    {"plugin:path|join", "main", "https://www.{host}/", true},
    // Host and scheme compare as browsers read them; the default port is no port.
    {"scan_environment", "main", "https://WWW.{HOST}/free-mac-storage-scanner", true},
    {"scan_environment", "main", "HTTPS://www.{host}/", true},
    {"scan_environment", "main", "https://www.{host}:443/free-mac-storage-scanner", true},
    {"scan_environment", "main", "https://{host}:443/", true},
    {"scan_environment", "main", "https://www.{host}:/", true},
    // Other origins, other schemes, other ports.
    {"scan_environment", "main", "https://evil.example/free-mac-storage-scanner", false},
    {"scan_environment", "main", "http://www.{host}/free-mac-storage-scanner", false},
    {"scan_environment", "main", "http://{host}/", false},
    {"scan_environment", "main", "http://www.{host}:443/", false},
    {"scan_environment", "main", "wss://www.{host}/", false},
    {"scan_environment", "main", "https://www.{host}:8443/", false},
    {"scan_environment", "main", "https://{host}:8443/", false},
    {"scan_environment", "main", "https://www.{host}:80/", false},
    {"scan_environment", "main", "https://www.{host}:99999/", false},
    // User information, trailing dots and look-alike hosts.
    {"scan_environment", "main", "https://user@www.{host}/", false},
    {"scan_environment", "main", "https://user:secret@{host}/", false},
    {"scan_environment", "main", "https://www.{host}@evil.example/", false},
    {"scan_environment", "main", "https://www.{host}./", false},
    {"scan_environment", "main", "https://{host}./", false},
    {"scan_environment", "main", "https://www.{host}.evil.com/", false},
    {"scan_environment", "main", "https://www{host}/", false},
    {"scan_environment", "main", "https://evil{host}/", false},
    {"scan_environment", "main", "https://sub.www.{host}/", false},
    {"scan_environment", "main", "https://evil.example/https://www.{host}/", false},
    {"scan_environment", "main", "https://evil.example/#@www.{host}", false},
    {"scan_environment", "main", "https://evil.example\\@www.{host}/", false},
    {"scan_environment", "main", "https://[::1]/", false},
    {"scan_environment", "main", "https://127.0.0.1/", false},
    // Pages without a host of their own.
    {"scan_environment", "main", "about:blank", false},
    {"scan_environment", "main", "about:srcdoc", false},
    {"scan_environment", "main", "data:text/html,<p>www.{host}</p>", false},
    {"scan_environment", "main", "blob:https://www.{host}/0b6e7d0c-6f1e-4b8e-9d59-1f3e0f0b5c11", false},
    {"scan_environment", "main", "javascript:alert(1)", false},
    {"scan_environment", "main", "file:///free-mac-storage-scanner", false},
    {"scan_environment", "main", "", false},
    {"scan_environment", "main", "www.{host}/free-mac-storage-scanner", false},
    // Names are exact and case-sensitive.
    {"Cancel_scan", "main", "https://www.{host}/", false},
    {"cancel_scan ", "main", "https://www.{host}/", false},
    {"", "main", "https://www.{host}/", false},
    {"Plugin:window|title", "main", "https://www.{host}/", false},
    {"plugin:fs|read_file", "main", "https://www.{host}/", false},
    // Built-ins outside the default sets are refused everywhere.
    {"plugin:window|close", "main", "https://www.{host}/free-mac-storage-scanner", false},
    {"plugin:window|set_title", "main", "https://www.{host}/", false},
    {"plugin:window|create", "main", "https://{host}/", false},
    {"plugin:window|set_size", "main", "https://www.{host}/", false},
    {"plugin:webview|create_webview_window", "main", "https://www.{host}/", false},
    {"plugin:app|app_hide", "main", "https://www.{host}/", false},
    {"plugin:app|remove_data_store", "main", "https://www.{host}/", false},
    // Only the window labelled main.
    {"scan_environment", "Main", "https://www.{host}/", false},
    {"scan_environment", "main2", "https://www.{host}/", false},
    {"scan_environment", "", "https://www.{host}/", false},
    {"cancel_scan", "settings", "https://{host}/", false},
};

TEST(PolicyTest, DecidesEachCallSite) {
  const Policy policy = site_policy();
  for (const auto& row : kCases) {
    const std::string url = expand(row.url);
    const std::string label = fmt::format("{} | {} | {}", row.command, row.window, url);
    const auto decision = policy.check({row.command, row.window, row.window, url});
    EXPECT_EQ(decision.has_value(), row.passes) << label;
    // The message is compared only when the call was refused as expected: error() may not be read
    // from a decision that holds a value, and the check above has already reported that case.
    if (!row.passes && !decision) {
      EXPECT_EQ(decision.error(), fmt::format("Command {} not allowed by ACL", row.command)) << label;
    }
    // The ready-made check must agree with the policy built here on each row, so a change to one
    // that misses the other shows up.
    EXPECT_EQ(check_command_policy(row.command, row.window, url).has_value(), row.passes) << label;
  }
}

TEST(PolicyTest, HoldsTheFiveCommandsAndTheDefaultSetsWithThreeGrantsEach) {
  const Policy policy = site_policy();
  const auto names = policy.command_names();
  // The five commands listed below plus the 92 built-ins in the default sets, which is the sum of
  // the group counts: 8+4+5+22+8+1+12+4+28. Adding a command or moving a built-in into a default
  // set changes this number too.
  EXPECT_EQ(names.size(), 97u);

  std::map<std::string, int> granted_per_group;
  for (const auto& op : builtin_operations()) {
    // A command without grants yields an empty list, so this comparison works both ways: a default
    // built-in must be granted, and any other must not be.
    const bool in_policy = !policy.grants(op.command).empty();
    EXPECT_EQ(in_policy, op.in_default_set) << op.command;
    if (op.in_default_set) ++granted_per_group[std::string(op.group)];
  }
  const std::map<std::string, int> expected_counts{{"app", 8},   {"event", 4},   {"image", 5},
                                                   {"menu", 22}, {"path", 8},    {"resources", 1},
                                                   {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(granted_per_group, expected_counts);

  for (const auto* command : {"cancel_scan", "move_paths_to_trash", "open_full_disk_access_settings",
                              "scan_default_locations", "scan_environment"}) {
    EXPECT_FALSE(policy.grants(command).empty()) << command;
  }

  for (const auto& name : names) {
    const auto& grants = policy.grants(name);
    // The size is asserted because the lines below index the grants. Their order is part of the
    // check: own content, then the www host, then the bare host.
    ASSERT_EQ(grants.size(), 3u) << name;
    EXPECT_EQ(grants[0].page, PageClass::OwnContent) << name;
    EXPECT_EQ(grants[1].page, PageClass::RemoteOrigin) << name;
    EXPECT_EQ(grants[1].remote_origin, "https://www." + vendor_host()) << name;
    EXPECT_EQ(grants[2].page, PageClass::RemoteOrigin) << name;
    EXPECT_EQ(grants[2].remote_origin, "https://" + vendor_host()) << name;
    for (const auto& grant : grants) {
      EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << name;
      // With no webview patterns, the grant rests on the window label alone.
      EXPECT_TRUE(grant.webview_patterns.empty()) << name;
    }
  }
}

TEST(PolicyTest, CatalogueNamesAreUniqueAndFollowTheGroupScheme) {
  std::map<std::string, int> seen;
  for (const auto& op : builtin_operations()) {
    // A new key starts at 0, so the first sighting gives 1 and a repeated name gives 2 and fails.
    EXPECT_EQ(++seen[std::string(op.command)], 1) << op.command;
    EXPECT_TRUE(op.command.starts_with(fmt::format("plugin:{}|", op.group))) << op.command;
    EXPECT_TRUE(find_builtin(op.command).has_value()) << op.command;
  }
  // The application's own commands are not in the catalogue, so their grants must come from
  // elsewhere.
  EXPECT_FALSE(find_builtin("scan_environment").has_value());
}

TEST(PolicyTest, OwnContentFollowsTheBaseLocationsPort) {
  auto policy = build_site_policy("https://localhost:8443/app", "vendor.example");
  ASSERT_TRUE(policy.has_value()) << policy.error();
  EXPECT_EQ(policy->base_origin(), "https://localhost:8443");
  EXPECT_TRUE(policy->check({"cancel_scan", "main", "main", "https://LOCALHOST:8443/x"}));
  EXPECT_FALSE(policy->check({"cancel_scan", "main", "main", "https://localhost/x"}));
  EXPECT_FALSE(policy->check({"cancel_scan", "main", "main", "http://localhost:8443/x"}));
  EXPECT_TRUE(policy->check({"cancel_scan", "main", "main", "https://www.vendor.example/"}));
}

TEST(PolicyTest, RejectsGrantsThatCannotBeRead) {
  Policy policy("https://www.vendor.example");
  // In turn these have no scheme, a path, user information, a port, and no host. Own content may
  // have a port, as the test above shows, but a remote origin with 8443 is rejected.
  for (const auto* origin : {"www.vendor.example", "https://vendor.example/path", "https://u@vendor.example",
                             "https://vendor.example:8443", "about:blank"}) {
    EXPECT_FALSE(policy.add_grant("cancel_scan", {PageClass::RemoteOrigin, origin, {"main"}, {}})) << origin;
  }
  // An empty window pattern is rejected too, here with a page class that needs no origin.
  EXPECT_FALSE(policy.add_grant("cancel_scan", {PageClass::OwnContent, "", {""}, {}}));
  EXPECT_FALSE(build_site_policy("not a url", "vendor.example").has_value());
}

struct UrlCase {
  std::string_view text;
  std::string_view origin;  // empty: no authority; "!": unreadable
};

// Origins come out in lower case and without the scheme's default port: 443 is dropped for https
// but kept for http. Ports are compared as numbers, so 0443 equals 443, and 65536 is unreadable
// because it is one above the largest port. Hosts with a space, a backslash, a percent escape or a
// non-ASCII letter are refused, not repaired.
constexpr UrlCase kUrls[] = {
    {"https://www.example.com/a?b#c", "https://www.example.com"},
    {"HTTPS://WWW.Example.COM", "https://www.example.com"},
    {"https://example.com:443/", "https://example.com"},
    {"http://example.com:80/", "http://example.com"},
    {"http://example.com:443/", "http://example.com:443"},
    {"https://example.com:0443/", "https://example.com"},
    {"https://example.com:8080", "https://example.com:8080"},
    {"https://user:pw@example.com:8080/", "https://example.com:8080"},
    {"https://[::1]:8080/", "https://[::1]:8080"},
    {"https://[FE80::1]/", "https://[fe80::1]"},
    {"about:blank", ""},
    {"data:text/html,hi", ""},
    {"https://example.com:65536/", "!"},
    {"https://example.com:-1/", "!"},
    {"https://exa mple.com/", "!"},
    {"https://example.com\\evil/", "!"},
    {"https://ex%61mple.com/", "!"},
    {"https://exämple.com/", "!"},
    {"https:///path", "!"},
    {"://example.com", "!"},
    {"1https://example.com", "!"},
};

TEST(PageUrlTest, ReadsOriginsStrictly) {
  for (const auto& row : kUrls) {
    const auto url = parse_page_url(row.text);
    // "!" means parsing must fail, while an empty origin means the URL parses but has no host to
    // name, as with about:blank. The two must stay distinct.
    if (row.origin == "!") {
      EXPECT_FALSE(url.has_value()) << row.text;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << row.text << ": " << url.error();
    EXPECT_EQ(origin_of(*url), row.origin) << row.text;
  }
  EXPECT_TRUE(parse_page_url("https://u@example.com/")->has_userinfo);
  EXPECT_FALSE(parse_page_url("https://example.com/@x")->has_userinfo);
}

}  // namespace
}  // namespace vardlune_lite
