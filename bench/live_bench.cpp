// The live channel's presence messages: 1,000 of them handled (read, the
// roster replaced, the event's JSON written for the windows) beside reading
// the same messages alone.
#include <benchmark/benchmark.h>

#include <boost/asio/system_executor.hpp>
#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "online/live/live_channel.hpp"

namespace {

using namespace wenlo;

std::vector<std::string> presence_messages() {
  std::vector<std::string> messages;
  for (int i = 0; i < 1000; ++i) {
    std::string m = R"({"type":"presence","members":[)";
    for (int j = 0; j < 5; ++j) {
      if (j) m += ',';
      m += R"({"userId":"user-)" + std::to_string(j) + R"(","displayName":"Person )" + std::to_string(i) +
           R"(","device":"desk-)" + std::to_string(j) + R"x( (Linux)"})x";
    }
    m += "]}";
    messages.push_back(std::move(m));
  }
  return messages;
}

void BM_PresenceRead(benchmark::State& state) {
  const auto messages = presence_messages();
  for (auto _ : state) {
    for (const auto& m : messages) {
      auto event = read_event(m);
      benchmark::DoNotOptimize(event);
    }
  }
}
BENCHMARK(BM_PresenceRead)->Unit(benchmark::kMillisecond);

void BM_PresenceHandled(benchmark::State& state) {
  const auto messages = presence_messages();
  online::SessionSignal signal(boost::asio::system_executor{});
  online::LiveChannel live(signal);
  online::LiveHost host;
  std::size_t written = 0;
  // What the desktop program does with the event: its JSON text for the windows.
  host.emit_presence = [&written](const std::vector<Presence>& members) { written += json::to_text(members).size(); };
  for (auto _ : state) {
    for (const auto& m : messages) online::handle_live_text(live, host, m);
  }
  benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_PresenceHandled)->Unit(benchmark::kMillisecond);

}  // namespace
