// 1,000 account_sessions through the command frame against the in-process
// double over TLS, beside 1,000 bare requests of the same endpoint through
// the HTTPS client on its one kept-alive connection. The double's
// certificate is trusted through SSL_CERT_FILE (a Release build has no
// further root of its own).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/store.hpp"
#include "online/client/sync_engine.hpp"
#include "online/secrets/credential_store.hpp"
#include "service_double/server.hpp"

namespace {

using namespace wenlo;

constexpr int kRequests = 1000;

struct Setup {
  std::filesystem::path dir;
  std::unique_ptr<service_double::ServiceDouble> service;
  std::unique_ptr<online::CredentialStore> credentials;
  std::unique_ptr<commands::CommandHost> host;
  std::unique_ptr<online::SyncEngine> engine;
  std::string token;

  Setup() {
    dir = std::filesystem::temp_directory_path() / ("wenlo-online-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string cert = (dir / "c.pem").string(), key = (dir / "k.pem").string();
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + key +
                      "' -out '" + cert + "' -days 2 -subj /CN=bench -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::abort();
    ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
    service_double::DoubleOptions d;
    d.tls_cert = cert;
    d.tls_key = key;
    service = std::move(service_double::ServiceDouble::start(d).value());
    auto store = open_store_file((dir / "w.db").string()).value();
    credentials = online::make_file_store(dir / "credentials");
    host = std::make_unique<commands::CommandHost>(
        commands::CommandRegistry::of(commands::account_commands()).value(), store);
    engine = std::make_unique<online::SyncEngine>(host->runtime().io().get_executor(),
                                                  host->runtime().blocking_pool().get_executor(), *credentials);
    host->set_online(engine.get());
    json::Value args = json::Value::object();
    args["args"] = json::Value{{"server", service->base_url()},
                               {"email", "bench@example.test"},
                               {"password", "correct horse"},
                               {"register", true}};
    if (!host->call("sign_in", json::write(args))->ok()) std::abort();
    token = credentials->get("access-token").value().value();
  }
  ~Setup() {
    host->runtime().stop();
    engine.reset();
    host.reset();
    service->stop();
    std::filesystem::remove_all(dir);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_AccountSessionsThroughTheFrame(benchmark::State& state) {
  Setup& s = setup();
  std::uint64_t before = s.engine->client().tls_handshakes();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      if (!s.host->call("account_sessions", "{}")->ok()) state.SkipWithError("refused");
    }
  }
  state.counters["handshakes"] = static_cast<double>(s.engine->client().tls_handshakes() - before);
}
BENCHMARK(BM_AccountSessionsThroughTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareRequests(benchmark::State& state) {
  Setup& s = setup();
  boost::asio::io_context io;
  online::HttpClient client;
  const online::HttpRequest request{online::Method::Get, s.service->base_url() + "/api/auth/sessions", s.token, {}};
  for (auto _ : state) {
    auto run = [&]() -> boost::asio::awaitable<void> {
      for (int i = 0; i < kRequests; ++i) {
        auto r = co_await client.send(request);
        if (!r || r->status != 200) state.SkipWithError("refused");
      }
    };
    boost::asio::co_spawn(io, run(), boost::asio::detached);
    io.run();
    io.restart();
  }
  state.counters["handshakes"] = static_cast<double>(client.tls_handshakes());
}
BENCHMARK(BM_BareRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
