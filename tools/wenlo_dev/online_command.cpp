// wenlo-dev's online pieces: the call's online options and its following
// browser, `service-double` and `secret status`.
#include "wenlo_dev/online_command.hpp"

#include <csignal>
#include <cstdio>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/detached.hpp>

#include "online/secrets/credential_store.hpp"
#include "service_double/server.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace asio = boost::asio;

// Collects the words that are not online options in rest and swaps them in only at the end. A
// malformed option therefore leaves args as it was, though line may already hold options read
// before it. From "a.db --timeout-ms 500 list" args becomes "a.db list" and timeout_ms 500. A
// repeated option keeps its last value.
bool take_online_options(std::vector<std::string>& args, OnlineLine& line, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool ours = a == "--browser" || a == "--ca" || a == "--timeout-ms" || a == "--browser-wait-ms";
    if (!ours) {
      rest.push_back(a);
      continue;
    }
    if (i + 1 == args.size()) return error = a + " needs a value", false;
    // The reference a stays bound to the option's name while i moves on to its value, so the
    // messages below can still name the option.
    std::string value = args[++i];
    if (a == "--browser") {
      if (value != "follow") return error = "--browser: only follow", false;
      line.browser = value;
    } else if (a == "--ca") {
      line.ca_file = value;
    } else {
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      // *end catches trailing text, so "500ms" is refused; an empty value or plain words parse as
      // 0 or leave text behind and are refused too.
      if (!end || *end || n <= 0) return error = a + ": a positive number of milliseconds", false;
      (a == "--timeout-ms" ? line.timeout_ms : line.browser_wait_ms) = n;
    }
  }
  args = std::move(rest);
  return true;
}

wenlo::online::EngineOptions engine_options(const OnlineLine& line) {
  wenlo::online::EngineOptions o;
  // An option that was not given leaves the engine's own default in place.
  if (line.timeout_ms) o.http.deadline = std::chrono::milliseconds(*line.timeout_ms);
  if (line.browser_wait_ms) o.browser_wait = std::chrono::milliseconds(*line.browser_wait_ms);
#ifdef WENLO_TEST_BUILD
  if (line.ca_file) o.http.extra_ca_file = *line.ca_file;
#endif
  return o;
}

// A std::thread destroyed while still joinable ends the process, so each browser is waited for
// here, before the members go.
FollowingOpener::~FollowingOpener() {
  for (auto& t : browsers_)
    if (t.joinable()) t.join();
}

std::expected<void, std::string> FollowingOpener::open_url(const std::string& url) {
  (void)RecordingOpener::open_url(url);
  if (!follow_) return {};
  // The page is fetched on a thread of its own, so open_url returns without waiting for it. The
  // captures are copies and the thread does not touch this object; only the stream behind out has
  // to stay open until the join.
  browsers_.emplace_back([url, http = http_, out = out_] {
    asio::io_context io;
    wenlo::online::HttpClient client(http);
    // The address is taken by value so that the coroutine owns it across its suspensions. The
    // closure's own captures are not copied into the coroutine, so visit has to outlive io.run().
    auto visit = [&client, out](std::string address) -> asio::awaitable<void> {
      // The begin page, then where it sends the browser.
      for (int hop = 0; hop < 2 && !address.empty(); ++hop) {
        const wenlo::online::HttpRequest request{wenlo::online::Method::Get, address, {}, std::nullopt};
        auto page = co_await client.send(request);
        if (!page) {
          std::fprintf(out, "browser: %s\n", page.error().c_str());
          co_return;
        }
        std::fprintf(out, "browser: %u\n", page->status);
        // A page without a location ends the walk early. The second page's location is stored but
        // not fetched, as hop is then 2.
        address = page->location;
      }
    };
    asio::co_spawn(io, visit(url), asio::detached);
    io.run();
  });
  return {};
}

Outcome run_service_double(const Args& args) {
  wenlo::service_double::DoubleOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A flag whose values are missing fails its size test and falls through to the usage error;
    // --tls needs two words after it.
    if (a == "--tls" && i + 2 < args.size()) {
      options.tls_cert = args[++i];
      options.tls_key = args[++i];
    } else if (a == "--port" && i + 1 < args.size()) {
      options.port = static_cast<std::uint16_t>(std::stoi(args[++i]));
    } else if (a == "--state" && i + 1 < args.size()) {
      options.state_file = args[++i];
    } else if (a == "--token-ttl" && i + 1 < args.size()) {
      options.token_ttl_seconds = std::stoll(args[++i]);
    } else {
      return usage_error("service-double [--port N] [--tls CERT KEY] [--state FILE] [--token-ttl S]");
    }
  }
  // Blocked before any thread starts, so that only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  auto service = wenlo::service_double::ServiceDouble::start(std::move(options));
  if (!service) return fail_with(service.error());
  print_line((*service)->base_url());
  // Stdout may be fully buffered when it is a pipe, and a reader waiting for the address would
  // otherwise see nothing while sigwait blocks.
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop, &received);
  (*service)->stop();
  return Lines{};
}

Outcome run_secret(const Args& args) {
  if (args.size() != 1 || args[0] != "status") return usage_error("secret status");
  auto store = wenlo::online::choose_credential_store();
  auto names = store->names();
  if (!names) return fail_with("unreachable: " + names.error().detail);
  Lines lines{"store: " + std::string(store->kind())};
  for (const auto& n : *names) lines.push_back("entry: " + n);
  return lines;
}

}  // namespace wenlo_dev
