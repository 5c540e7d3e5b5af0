/*
 * Supplies the material for standing in for the vendor's site: a certificate, HTTP answers read
 * from a folder, and the environment that points the application at the local server.
 * make_test_certificate leaves cert.pem and key.pem in a folder, and network_hook_environment
 * names that same cert.pem, so both need the same `dir`. Serving a page ends in serve_static,
 * which picks the type by suffix and reads the file anew for each request.
 */
#include "test_site.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/identity.h"
#include "platform/process.h"

namespace vardlune_lite::e2e {
namespace {

namespace fs = std::filesystem;

std::string content_type(const std::string& name) {
  const std::pair<const char*, const char*> kTypes[] = {
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
  };
  for (const auto& [ext, type] : kTypes) {
    if (name.ends_with(ext)) return type;
  }
  return "text/html; charset=utf-8";
}

}  // namespace

std::string read_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::expected<void, std::string> make_test_certificate(const std::string& dir,
                                                       const std::vector<std::string>& hosts) {
  std::string names = "subjectAltName=";
  // Hosts {a, b} give "subjectAltName=DNS:a,DNS:b".
  for (std::size_t i = 0; i < hosts.size(); ++i) names += (i ? ",DNS:" : "DNS:") + hosts[i];
  auto run = run_captured("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                      "/CN=vardlune-test-site", "-addext", names, "-keyout", dir + "/key.pem",
                                      "-out", dir + "/cert.pem"});
  if (!run) return std::unexpected("cannot run openssl: " + run.error().text());
  if (!run->status.success()) return std::unexpected("openssl failed: " + run->err);
  return {};
}

HttpResponse serve_static(const std::string& dir, std::string relative) {
  if (relative.empty()) relative = "index.html";
  const fs::path path = fs::path(dir) / relative;
  const fs::path normal = path.lexically_normal();
  const std::string root = fs::path(dir).lexically_normal().string();
  // An absolute `relative` replaces `dir` when the paths are joined, which the prefix test
  // catches. The search for ".." refuses the name wherever the dots stand, so "a..b.js" is a 404
  // too.
  if (!normal.string().starts_with(root) || relative.find("..") != std::string::npos ||
      !fs::is_regular_file(normal)) {
    return {404, "text/plain", "not found"};
  }
  return {200, content_type(relative), read_file_text(normal.string())};
}

HttpResponse serve_scanner_page(const std::string& dist, const std::string& path) {
  // `path` must begin with kScannerPagePath: only its length is used here, and a shorter path
  // makes substr throw. A rest of "/assets/app.js" becomes "assets/app.js", since a leading slash
  // would make it absolute; an empty rest ends up as index.html.
  std::string relative = path.substr(std::string(kScannerPagePath).size());
  while (relative.starts_with('/')) relative.erase(0, 1);
  return serve_static(dist, relative);
}

std::vector<std::string> vendor_hosts() { return {"www." + vendor_host(), vendor_host()}; }

std::vector<std::string> network_hook_environment(int port, const std::string& dir,
                                                  const std::vector<std::string>& hosts) {
  std::string list;
  for (const auto& h : hosts) list += (list.empty() ? "" : ",") + h;
  return {fmt::format("VARDLUNE_TEST_PROXY=http://127.0.0.1:{}", port),
          "VARDLUNE_TEST_CERT=" + dir + "/cert.pem", "VARDLUNE_TEST_CERT_HOSTS=" + list};
}

}  // namespace vardlune_lite::e2e
