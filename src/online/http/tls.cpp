/*
 * Builds the client's TLS context, names the peer on a single stream and puts the errors of
 * connection steps into words. The context holds what its connections share; the host name differs
 * between them, so it is set on each stream before the handshake.
 */
#include "online/http/tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/error.hpp>

namespace wenlo::online {

namespace asio = boost::asio;

asio::ssl::context client_tls_context(const HttpOptions& options) {
  asio::ssl::context tls{asio::ssl::context::tls_client};
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  boost::system::error_code ignored;
  // If no roots can be loaded, no certificate chain verifies and the handshake reports the
  // failure.
  tls.set_default_verify_paths(ignored);
#ifdef WENLO_TEST_BUILD
  if (!options.extra_ca_file.empty()) tls.load_verify_file(options.extra_ca_file, ignored);
#else
  (void)options;
#endif
  tls.set_verify_mode(asio::ssl::verify_peer);
  return tls;
}

bool name_tls_peer(boost::beast::ssl_stream<boost::beast::tcp_stream>& stream, const std::string& host) {
  if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) return false;
  stream.set_verify_callback(asio::ssl::host_name_verification(host));
  return true;
}

std::string step_failure(std::string_view step, const boost::system::error_code& ec) {
  // Beast's stream timer reports timeout, while a resolver cancelled at its deadline reports
  // operation_aborted.
  if (ec == boost::beast::error::timeout || ec == asio::error::operation_aborted)
    return std::string(step) + ": timed out";
  return std::string(step) + ": " + ec.message();
}

}  // namespace wenlo::online
