/*
 * Configures the web context from environment variables: first a custom proxy, then a certificate
 * accepted for the listed hosts. An unset variable counts as empty and skips its step, and only an
 * unreadable certificate makes the set-up fail.
 */
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/gtk/network_hooks.h"

namespace vardlune_lite {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> split_hosts(const std::string& list) {
  std::vector<std::string> hosts;
  std::size_t start = 0;
  // With "a.test,,b.test" the commas are found at 6 and 7, so the empty piece is skipped and the
  // last one ends at size 14; start then becomes 15 and the loop stops.
  while (start <= list.size()) {
    const auto comma = std::min(list.find(',', start), list.size());
    if (comma > start) hosts.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return hosts;
}

}  // namespace

std::expected<void, std::string> apply_network_hooks(WebKitWebContext* context) {
  if (const std::string proxy = env("VARDLUNE_TEST_PROXY"); !proxy.empty()) {
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(context), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  }
  if (const std::string cert_file = env("VARDLUNE_TEST_CERT"); !cert_file.empty()) {
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(cert_file.c_str(), &error);
    if (!cert) {
      std::string message = fmt::format("test certificate {}: {}", cert_file, error->message);
      g_error_free(error);
      return std::unexpected(message);
    }
    // The certificate is accepted for these hosts only, so an empty list leaves it without effect.
    for (const auto& host : split_hosts(env("VARDLUNE_TEST_CERT_HOSTS"))) {
      webkit_web_context_allow_tls_certificate_for_host(context, cert, host.c_str());
    }
    g_object_unref(cert);
  }
  return {};
}

bool other_sites_allowed() { return env("VARDLUNE_TEST_OTHER_SITES") == "1"; }

}  // namespace vardlune_lite
