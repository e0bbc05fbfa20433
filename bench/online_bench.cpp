// 1,000 account_sessions through the command frame against the in-process
// double over TLS, beside 1,000 bare requests of the same endpoint through
// the HTTPS client on its one kept-alive connection.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <string>

#include "bench/bench_online.hpp"
#include "commands/host.hpp"
#include "online/client/sync_engine.hpp"

namespace {

using namespace wenlo;

// Compares requests sent through the command host with the same endpoint called directly on an
// HttpClient. Both use one Setup, made on first use, with its service, signed-in device and access
// token. Each also reports its TLS handshakes, which shows whether connections were reused.
constexpr int kRequests = 1000;

// Member order matters: the device is built on the service, and the token and both pointers come
// from the device.
struct Setup {
  wenlo::bench::BenchService service{"online-bench"};
  wenlo::bench::BenchDevice device{service, "w", true};
  std::string token = device.access_token();
  online::SyncEngine* engine = &device.engine();
  commands::CommandHost* host = &device.host();
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_AccountSessionsThroughTheFrame(benchmark::State& state) {
  Setup& s = setup();
  // This client outlives a single run, so only the difference counts; the bare client below is new
  // and starts from zero.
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
  const online::HttpRequest request{online::Method::Get, s.service.service().base_url() + "/api/auth/sessions", s.token, {}};
  for (auto _ : state) {
    // The coroutine uses this lambda's captures, so `run` must stay alive until io.run() has
    // finished it.
    auto run = [&]() -> boost::asio::awaitable<void> {
      for (int i = 0; i < kRequests; ++i) {
        auto r = co_await client.send(request);
        if (!r || r->status != 200) state.SkipWithError("refused");
      }
    };
    boost::asio::co_spawn(io, run(), boost::asio::detached);
    io.run();
    // Running out of work leaves the io_context stopped; without restart the next io.run() would
    // return at once and send nothing.
    io.restart();
  }
  state.counters["handshakes"] = static_cast<double>(client.tls_handshakes());
}
BENCHMARK(BM_BareRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
