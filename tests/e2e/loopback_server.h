// The end-to-end test's web server on 127.0.0.1.  It answers three kinds of
// request on one port, which the application uses as its network proxy:
//   - plain requests ("GET /path" with a Host header) and proxy requests
//     ("GET http://host/path"): served over plain HTTP;
//   - CONNECT host:port: the tunnel is terminated here with the test's
//     self-signed certificate, and the requests inside are served as https.
// Every request goes to one handler, which may be called from several
// connection threads at once.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vardlune_lite::e2e {

struct HttpRequest {
  std::string method;
  std::string scheme;  // "http" or "https"
  std::string host;    // as the client named it, with a port when not the default
  std::string path;    // without the query
  std::string query;   // without '?'
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class LoopbackServer {
 public:
  LoopbackServer(HttpHandler handler, std::string cert_file, std::string key_file);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::expected<void, std::string> start();
  int port() const { return port_; }
  // CONNECT tunnels opened so far, whether or not the client then trusted
  // the certificate.
  int tunnels_opened() const;

  // What the connection threads share with the server; internal.
  struct Shared;

 private:
  void accept_loop();

  std::shared_ptr<Shared> shared_;
  int port_ = 0;
  std::thread acceptor_;
};

}  // namespace vardlune_lite::e2e
