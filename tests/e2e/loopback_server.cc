/*
 * Acts as HTTP proxy and HTTPS site in one, on a loopback port. The acceptor thread gives each
 * connection a thread of its own, which runs serve(); a CONNECT request there leads to
 * serve_tunnel(), which puts TLS on the same stream and calls serve() again. The handler answers
 * for whatever host was asked, so no name is looked up. The threads share one Shared object, and
 * the destructor cancels and joins them all.
 */
#include "loopback_server.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

namespace vardlune_lite::e2e {

// The handler can run on several threads at once and must do its own locking; `mutex` guards only
// `connections`.
struct LoopbackServer::Shared {
  HttpHandler handler;
  GTlsCertificate* cert = nullptr;
  // One cancellable serves accept, reads, handshakes and writes, so a single cancel wakes threads
  // blocked in any of them.
  GCancellable* cancel = g_cancellable_new();
  GSocket* listener = nullptr;
  std::mutex mutex;
  std::vector<std::thread> connections;
  std::atomic<int> tunnels{0};

  ~Shared() {
    if (listener) g_object_unref(listener);
    if (cert) g_object_unref(cert);
    g_object_unref(cancel);
  }
};

namespace {

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// No value means end of stream, error or cancel; an empty string is a blank line, which ends the
// headers.
std::optional<std::string> read_line(GDataInputStream* in, GCancellable* cancel) {
  gsize length = 0;
  char* line = g_data_input_stream_read_line(in, &length, cancel, nullptr);
  if (!line) return std::nullopt;
  std::string out(line, length);
  g_free(line);
  return out;
}

bool write_all(GOutputStream* out, const std::string& data, GCancellable* cancel) {
  return g_output_stream_write_all(out, data.data(), data.size(), nullptr, cancel, nullptr);
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// Splits an absolute URI "http://host[:port]/path?query" or a path.
void place_target(const std::string& target, HttpRequest& request) {
  std::string rest = target;
  for (const char* scheme : {"http://", "https://"}) {
    if (rest.starts_with(scheme)) {
      rest = rest.substr(std::string(scheme).size());
      const auto slash = rest.find('/');
      request.host = rest.substr(0, slash);
      rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
  }
  const auto question = rest.find('?');
  request.path = rest.substr(0, question);
  request.query = question == std::string::npos ? "" : rest.substr(question + 1);
}

void serve(LoopbackServer::Shared& shared, GIOStream* stream, const std::string& scheme);

void serve_tunnel(LoopbackServer::Shared& shared, GIOStream* stream) {
  // The same certificate is shown for each host, so it has to cover all names the pages use.
  GIOStream* tls = g_tls_server_connection_new(stream, shared.cert, nullptr);
  if (!tls) return;
  // Back into serve() with the other scheme; there CONNECT is no longer special, so tunnels don't
  // nest.
  if (g_tls_connection_handshake(G_TLS_CONNECTION(tls), shared.cancel, nullptr)) serve(shared, tls, "https");
  g_object_unref(tls);
}

void serve(LoopbackServer::Shared& shared, GIOStream* stream, const std::string& scheme) {
  GDataInputStream* in = g_data_input_stream_new(g_io_stream_get_input_stream(stream));
  // Releasing `in` must not close the connection, because a tunnel goes on over the same stream
  // afterwards.
  g_filter_input_stream_set_close_base_stream(G_FILTER_INPUT_STREAM(in), FALSE);
  g_data_input_stream_set_newline_type(in, G_DATA_STREAM_NEWLINE_TYPE_CR_LF);
  GOutputStream* out = g_io_stream_get_output_stream(stream);
  bool tunnel = false;
  while (true) {
    const auto request_line = read_line(in, shared.cancel);
    if (!request_line || request_line->empty()) break;
    std::map<std::string, std::string> headers;
    for (auto line = read_line(in, shared.cancel); line && !line->empty();
         line = read_line(in, shared.cancel)) {
      const auto colon = line->find(':');
      if (colon == std::string::npos) continue;
      const auto value_at = line->find_first_not_of(' ', colon + 1);
      // Names are stored in lower case so the lookups below work for any spelling; a repeated
      // header keeps its last value.
      headers[lower(line->substr(0, colon))] = value_at == std::string::npos ? "" : line->substr(value_at);
    }
    const auto first_space = request_line->find(' ');
    const auto second_space = request_line->find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos) break;
    HttpRequest request;
    request.method = request_line->substr(0, first_space);
    const std::string target = request_line->substr(first_space + 1, second_space - first_space - 1);
    if (request.method == "CONNECT" && scheme == "http") {
      tunnel = write_all(out, "HTTP/1.1 200 Connection established\r\n\r\n", shared.cancel);
      if (tunnel) ++shared.tunnels;
      break;
    }
    request.scheme = scheme;
    request.host = headers["host"];
    place_target(target, request);
    if (const auto length = headers.find("content-length"); length != headers.end()) {
      request.body.resize(std::strtoul(length->second.c_str(), nullptr, 10));
      gsize read = 0;
      // Read through `in`, which may already have buffered part of the body behind the headers.
      if (!g_input_stream_read_all(G_INPUT_STREAM(in), request.body.data(), request.body.size(), &read,
                                   shared.cancel, nullptr)) {
        break;
      }
    }
    const HttpResponse response = shared.handler(request);
    const std::string head = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n\r\n",
        response.status, reason(response.status), response.content_type, response.body.size());
    if (!write_all(out, head + response.body, shared.cancel)) break;
    // Without "Connection: close" the loop serves the next request on the same connection, which
    // is why the exact Content-Length above matters.
    if (lower(headers["connection"]) == "close") break;
  }
  g_object_unref(in);
  if (tunnel) serve_tunnel(shared, stream);
}

}  // namespace

LoopbackServer::LoopbackServer(HttpHandler handler, std::string cert_file, std::string key_file)
    : shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->cert = g_tls_certificate_new_from_files(cert_file.c_str(), key_file.c_str(), nullptr);
}

LoopbackServer::~LoopbackServer() {
  // Order matters: cancel first, or the joins would wait on blocked threads; then the acceptor, so
  // that no connection is added after the list is taken.
  g_cancellable_cancel(shared_->cancel);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(shared_->mutex);
    connections.swap(shared_->connections);
  }
  for (auto& t : connections) t.join();
}

std::expected<void, std::string> LoopbackServer::start() {
  if (!shared_->cert) return std::unexpected("cannot read the test certificate");
  GError* error = nullptr;
  shared_->listener = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 makes the system pick a free port, which is read back into port_ once bound.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  const bool ok = shared_->listener && g_socket_bind(shared_->listener, address, TRUE, &error) &&
                  g_socket_listen(shared_->listener, &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!ok) {
    std::string message = error ? error->message : "socket failed";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  GSocketAddress* bound = g_socket_get_local_address(shared_->listener, nullptr);
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  acceptor_ = std::thread([this] { accept_loop(); });
  return {};
}

int LoopbackServer::tunnels_opened() const { return shared_->tunnels.load(); }

void LoopbackServer::accept_loop() {
  const std::shared_ptr<Shared> shared = shared_;
  while (true) {
    // Null comes from the cancel in the destructor or from an error; both end the loop.
    GSocket* client = g_socket_accept(shared->listener, shared->cancel, nullptr);
    if (!client) return;
    GSocketConnection* connection = g_socket_connection_factory_create_connection(client);
    g_object_unref(client);
    std::lock_guard lock(shared->mutex);
    // The thread takes over the reference to the connection and closes it once serve() returns,
    // whatever ended it.
    shared->connections.emplace_back([shared, connection] {
      serve(*shared, G_IO_STREAM(connection), "http");
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    });
  }
}

}  // namespace vardlune_lite::e2e
