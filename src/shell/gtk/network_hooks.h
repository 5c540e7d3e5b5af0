// Test-only network settings for the web view, applied to the web context
// before the first page loads.  The release build links the inert version
// (network_hooks_none.cc); test builds link network_hooks_env.cc, which
// reads:
//   VARDLUNE_TEST_PROXY       proxy URI for every request, e.g. http://127.0.0.1:8080
//   VARDLUNE_TEST_CERT        PEM certificate that the hosts below may present
//   VARDLUNE_TEST_CERT_HOSTS  comma-separated host names for that certificate
//   VARDLUNE_TEST_OTHER_SITES "1": the window may show pages of other sites,
//                             so that a test can check that the policy
//                             refuses their calls
// so that the production page address can be served from a loopback server
// while the page access policy stays exactly as compiled.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace vardlune_lite {

std::expected<void, std::string> apply_network_hooks(WebKitWebContext* context);

bool other_sites_allowed();

}  // namespace vardlune_lite
