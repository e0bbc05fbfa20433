// The one HTTPS client of the online code: Beast over OpenSSL with the
// system's root certificates, the peer always verified (SNI and the host
// name checked), one deadline over the whole exchange (resolve, connect,
// TLS, write and read), no redirect followed, answer bodies capped, and
// kept-alive connections pooled per origin.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace wenlo::online {

enum class Method : std::uint8_t { Get, Post, Patch, Delete };

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  std::string bearer;                    // empty: no authorization header
  std::optional<std::string> json_body;  // sent with the JSON content type
};

struct HttpResponse {
  unsigned status = 0;
  std::string body;
  std::string location;  // a redirect's address, never followed here
};

struct HttpOptions {
  // Over the whole exchange; a stalled service fails instead of holding on.
  std::chrono::steady_clock::duration deadline = std::chrono::seconds(20);
  std::size_t body_limit = 8 * 1024 * 1024;
#ifdef WENLO_TEST_BUILD
  // A further trusted root (the test double's own authority). Test builds only.
  std::string extra_ca_file;
#endif
};

// A failure is the transport's description; it never holds the request's
// contents, only what went wrong and where.
using HttpResult = std::expected<HttpResponse, std::string>;

class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Runs on the caller's executor; connections are pooled per executor's
  // io_context, so one client serves one runtime. The request is read
  // before the first suspension; arguments of the online coroutines are
  // references (g++ 12 copies a prvalue argument into a coroutine's frame
  // bitwise, which breaks strings).
  boost::asio::awaitable<HttpResult> send(const HttpRequest& request);

  // TLS handshakes made so far (pooled connections make none).
  std::uint64_t tls_handshakes() const;
  const HttpOptions& options() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace wenlo::online

namespace wenlo::online {
// "502 Bad Gateway"; a status without a standard phrase gets "<unknown status code>".
std::string status_line_text(unsigned status);
}  // namespace wenlo::online
