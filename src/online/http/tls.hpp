// The TLS side every connection to the service shares: the trusted roots
// (the system's, and in test builds one further authority) and the peer's
// name, sent as SNI and checked against its certificate.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <string>

#include "online/http/client.hpp"

namespace wenlo::online {

// TLS 1.2 and later, the peer always verified.
boost::asio::ssl::context client_tls_context(const HttpOptions& options);

// Names the peer on `stream` before its handshake; false when the name is refused.
bool name_tls_peer(boost::beast::ssl_stream<boost::beast::tcp_stream>& stream, const std::string& host);

// "<step>: <what went wrong>"; a deadline or a cancel reads "timed out".
std::string step_failure(std::string_view step, const boost::system::error_code& ec);

}  // namespace wenlo::online
