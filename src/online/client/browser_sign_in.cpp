/*
 * Runs one sign-in from the start request to the saved session. sign_in_dovetrim opens a loopback
 * listener, asks the service for a flow and an address, opens that address and hands the listener
 * to read_sign_in_return, which lets judge_return decide on what each connection sends. The code
 * that comes back is exchanged, with the verifier, for a session. The order matters: the
 * listener's port is part of the start request, and the challenge goes out before the browser
 * opens, while the verifier stays here until the finish request.
 */
#include "online/client/browser_sign_in.hpp"

#include <sodium.h>

#include <array>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/url/parse.hpp>

#include "core/util/random.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"
#include "online/http/address.hpp"

namespace wenlo::online {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// The library's length counts a closing NUL, so 48 bytes give a buffer of 65 and a text of 64; the
// resize drops the NUL.
std::string base64url(std::span<const unsigned char> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Hashes the verifier's characters, not the bytes they encode, since the characters are what the
// finish request sends. The 32-byte digest becomes 43 characters.
std::string proof_challenge(std::string_view verifier) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return base64url(digest);
}

ProofKey make_proof_key() {
  std::array<std::uint8_t, 48> random{};
  secure_random_bytes(random);
  ProofKey key;
  key.verifier = base64url(random);
  key.challenge = proof_challenge(key.verifier);
  return key;
}

namespace {

constexpr std::string_view kRefusal = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// The address that leads to this page carries the one-time code; no-referrer keeps the browser
// from passing that address on.
constexpr std::string_view kDonePage =
    "<!doctype html><html><head><meta name=referrer content=no-referrer><title>Dovetrim sign-in</title></head>"
    "<body><p>Return to your app to finish signing in. You can close this window.</p></body></html>";

std::string success_answer() {
  std::string a = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n";
  a += "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n";
  a += "Content-Length: " + std::to_string(kDonePage.size()) + "\r\nConnection: close\r\n\r\n";
  a += kDonePage;
  return a;
}

// Form decoding: percent escapes, "+" as a blank.
std::string form_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      // Both digits must lie inside the text: "%41" becomes "A", while a cut-off "%4" or a "%zz"
      // is kept as it stands.
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

enum class Verdict : unsigned char { Refuse, NoCode, Code };

// Looks at the first read of one connection.
Verdict judge_return(std::string_view text, std::string_view flow, std::string& code) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() < 13 || !line.starts_with("GET ") || !line.ends_with(" HTTP/1.1")) return Verdict::Refuse;
  // The 13 is "GET " (4) plus " HTTP/1.1" (9), so a line of 50 characters leaves a target of 37.
  // Scheme and host are put in front because parse_uri takes only absolute addresses.
  std::string address = "http://127.0.0.1" + std::string(line.substr(4, line.size() - 13));
  auto url = boost::urls::parse_uri(address);
  if (!url || url->encoded_path() != "/dovetrim/callback" || !url->has_query() || url->encoded_query().empty())
    return Verdict::Refuse;
  std::optional<std::string> got_flow, got_code;
  // The parameters are read still encoded, so form_decode is the only decoding and a "+" becomes a
  // blank. Other keys are ignored, and of a repeated key the last value counts.
  for (auto param : url->encoded_params()) {
    std::string key = form_decode(param.key);
    std::string value = param.has_value ? form_decode(param.value) : std::string();
    if (key == "dovetrim_flow") got_flow = std::move(value);
    if (key == "dovetrim_code") got_code = std::move(value);
  }
  // The flow is compared before the code is looked for: a stray request with another flow or none
  // does not end the wait, even when it brings a code.
  if (!got_flow || *got_flow != flow) return Verdict::Refuse;
  if (!got_code) return Verdict::NoCode;
  code = std::move(*got_code);
  return Verdict::Code;
}

}  // namespace

asio::awaitable<std::expected<std::string, std::string>> read_sign_in_return(tcp::acceptor& listener,
                                                                             std::string expected_flow,
                                                                             std::chrono::steady_clock::duration read_limit) {
  auto ex = co_await asio::this_coro::executor;
  for (;;) {
    error_code ec;
    tcp::socket socket = co_await listener.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    // An accept error ends the wait for good; the timer in sign_in_dovetrim relies on this when it
    // closes the listener.
    if (ec) co_return std::unexpected(std::string("The sign-in listener closed."));
    std::array<char, 4096> buffer{};
    // Connections are served one after another, so an idle one would hold up the real return; the
    // limit cancels its read.
    asio::steady_timer limit(ex, read_limit);
    limit.async_wait([&socket](error_code e) {
      if (!e) socket.cancel();
    });
    std::size_t n = co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
    limit.cancel();
    if (ec) continue;  // dropped: nothing came in time
    std::string code;
    switch (judge_return(std::string_view(buffer.data(), n), expected_flow, code)) {
      case Verdict::Refuse:
        co_await asio::async_write(socket, asio::buffer(kRefusal), asio::redirect_error(asio::use_awaitable, ec));
        continue;
      case Verdict::NoCode:
        co_return std::unexpected(std::string("Missing sign-in code."));
      case Verdict::Code: {
        std::string page = success_answer();
        co_await asio::async_write(socket, asio::buffer(page), asio::redirect_error(asio::use_awaitable, ec));
        co_return code;
      }
    }
  }
}

namespace {

AppError said(std::string_view sentence) { return AppError::invalid(std::string(sentence)); }

struct Start {
  std::string server;
  std::string bearer;
};

// Picks the service and, for linking only, the bearer. Without linking the bearer stays empty,
// which later also sets the "link" member of the start request. Linking needs a session on that
// same service, so its token goes only there.
AppResult<Start> prepare(SyncEngine& engine, const Store& store, bool link) {
  Start s;
  s.server = APP_TRY(default_service_url(store));
  if (!link) return s;
  auto session = APP_TRY(load_session(engine, store));
  std::string stored = session.server_url;
  while (!stored.empty() && stored.back() == '/') stored.pop_back();
  if (stored != s.server) {
    auto address = parse_address(s.server + "/");
    return app_fail(said("Connect Dovetrim from your account on " + (address ? address->host : s.server) + "."));
  }
  s.bearer = session.access_token.reveal();
  return s;
}

}  // namespace

asio::awaitable<AppResult<Account>> sign_in_dovetrim(SyncEngine& engine, Store store, bool link,
                                                     BrowserOpen open_browser) {
  auto prepare_start = [&engine, store, link] { return prepare(engine, store, link); };
  auto start = co_await on_pool(engine, prepare_start);
  if (!start) co_return app_fail(std::move(start.error()));
  if (!allowed_service_address(start->server)) co_return app_fail(said(kHttpsOnly));

  auto ex = co_await asio::this_coro::executor;
  tcp::acceptor listener(ex);
  error_code ec;
  listener.open(tcp::v4(), ec);
  if (!ec) listener.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), ec);
  if (!ec) listener.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return app_fail(said("Could not open the local sign-in listener."));
  auto local = listener.local_endpoint(ec);
  if (ec) co_return app_fail(said("Could not open sign-in."));
  std::string return_uri = "http://127.0.0.1:" + std::to_string(local.port()) + "/dovetrim/callback";
  ProofKey key = make_proof_key();

  json::Value body = json::Value::object();
  body["challenge"] = key.challenge;
  body["return_uri"] = return_uri;
  body["link"] = !start->bearer.empty();
  const std::string start_url = start->server + "/api/auth/dovetrim/start";
  std::optional<json::Value> start_body = std::move(body);
  auto started = co_await send_request(engine, Method::Post, start_url, start->bearer, start_body);
  if (!started) co_return app_fail(said("Could not reach Dovetrim. Your existing login still works."));
  if (started->status >= 400 && started->status <= 599) co_return app_fail(said("Could not start Dovetrim sign-in."));
  auto begun = json::parse(started->body);
  if (!begun) co_return app_fail(said("Invalid sign-in response."));
  auto flow = text_member(*begun, "flow");
  auto url = text_member(*begun, "url");
  if (!flow || !url) co_return app_fail(said("Invalid sign-in response."));
  // The address must begin with the chosen server and its sign-in path, so an answer cannot send
  // the browser to another site.
  if (!url->starts_with(start->server + "/auth/dovetrim/begin?flow=")) co_return app_fail(said("Invalid sign-in address."));
  if (!open_browser || !open_browser(*url)) co_return app_fail(said("Could not open your browser."));

  // The whole wait is bounded; the listener closes when the command ends.
  bool timed_out = false;
  asio::steady_timer limit(ex, engine.options().browser_wait);
  limit.async_wait([&listener, &timed_out](error_code e) {
    if (e) return;
    timed_out = true;
    error_code ignored;
    listener.close(ignored);
  });
  auto code = co_await read_sign_in_return(listener, *flow, engine.options().loopback_read);
  limit.cancel();
  // Asked before the code is: closing the listener makes the wait fail with "The sign-in listener
  // closed.", and this flag turns that into the time-out sentence.
  if (timed_out) co_return app_fail(said("Sign-in timed out. Start again in the app."));
  if (!code) co_return app_fail(said(code.error()));
  listener.close(ec);

  json::Value finish = json::Value::object();
  finish["flow"] = *flow;
  finish["code"] = *code;
  finish["verifier"] = key.verifier;
  const std::string finish_url = start->server + "/api/auth/dovetrim/finish";
  std::optional<json::Value> finish_body = std::move(finish);
  // Sent without the bearer, even when linking. The verifier is what ties this request to the
  // start: its hash is the challenge sent there.
  auto finished = co_await send_request(engine, Method::Post, finish_url, kNoBearer, finish_body);
  if (!finished) co_return app_fail(said("Could not finish sign-in."));
  bool ok = finished->status >= 200 && finished->status <= 299;
  auto answer = json::parse(finished->body);
  // The body is parsed before the status counts, so a refusal that is not JSON also ends as an
  // invalid response.
  if (!answer) co_return app_fail(said("Invalid sign-in response."));
  if (!ok) {
    auto message = text_member(*answer, "message");
    // The service's own sentence is shown up to 511 bytes; a longer or absent one gives way to the
    // fixed sentence.
    if (message && message->size() < 512) co_return app_fail(AppError::invalid(*message));
    co_return app_fail(said("Sign-in expired or was refused. Try again."));
  }
  auto session = read_session_response(*answer);
  if (!session) co_return app_fail(said("Invalid sign-in response."));
  auto save = [&engine, store, server = start->server, session = std::move(*session)] {
    return save_session(engine, store, server, session);
  };
  auto saved = co_await on_pool(engine, save);
  co_return saved;
}

}  // namespace wenlo::online
