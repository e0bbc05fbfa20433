// Signing in through the browser: a proof key (RFC 7636, S256) binds the
// one-time code to this program, the service's page opens in the default
// browser, and a listener on 127.0.0.1 waits for the browser to come back.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <expected>
#include <functional>
#include <string>

#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

struct ProofKey {
  std::string verifier;   // 64 base64url characters
  std::string challenge;  // base64url of the SHA-256 of the verifier's text
};
ProofKey make_proof_key();
std::string proof_challenge(std::string_view verifier);
std::string base64url(std::span<const unsigned char> bytes);

// Opens a checked https address in the default browser (one argument, no shell).
using BrowserOpen = std::function<std::expected<void, std::string>(const std::string& url)>;

boost::asio::awaitable<AppResult<Account>> sign_in_dovetrim(SyncEngine& engine, Store store, bool link,
                                                            BrowserOpen open_browser);

// Serves the listener until a return with the expected flow comes: the
// code, or the failure sentence. Other requests get the 400 refusal (or
// are dropped when they send nothing in time) and the wait goes on.
boost::asio::awaitable<std::expected<std::string, std::string>> read_sign_in_return(
    boost::asio::ip::tcp::acceptor& listener, std::string expected_flow,
    std::chrono::steady_clock::duration read_limit);

}  // namespace wenlo::online
