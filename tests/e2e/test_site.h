// What the end-to-end test and the development server both need to stand
// in for the vendor's site: a throw-away certificate and static files.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace vardlune_lite::e2e {

// The whole file, or "" when it cannot be read.
std::string read_file_text(const std::string& path);

// Writes cert.pem and key.pem into `dir`: self-signed, for `hosts`, valid two days.
std::expected<void, std::string> make_test_certificate(const std::string& dir,
                                                       const std::vector<std::string>& hosts);

// The file `relative` below `dir` ("index.html" for an empty name), or 404.
// Names climbing out of `dir` are not served.
HttpResponse serve_static(const std::string& dir, std::string relative);

// The page at kScannerPagePath and everything below it, served from a built
// page folder (its index.html at the page address itself).
HttpResponse serve_scanner_page(const std::string& dist, const std::string& path);

// The hosts of the vendor's site: www.<host> and <host>.
std::vector<std::string> vendor_hosts();

// Environment entries that point a test-hooks build at `port` with the certificate in `dir`.
std::vector<std::string> network_hook_environment(int port, const std::string& dir,
                                                  const std::vector<std::string>& hosts);

}  // namespace vardlune_lite::e2e
