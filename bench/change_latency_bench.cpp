// One change from filing on device A to applied on device B, over loopback
// through the in-process double: A files a tag and pushes at once; B learns
// of it through its live channel, whose notice asks its scheduler for a run
// (which gathers 400 ms first). Beside it, the same change with B's sync_now
// called the moment A's push is done. Medians of 50 each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_board.hpp"
#include "bench/bench_online.hpp"
#include "commands/sync_scheduler.hpp"
#include "core/records/labels_links.hpp"
#include "core/sqlite/query.hpp"
#include "online/client/sync_pass.hpp"
#include "online/live/live_channel.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;

constexpr int kSamples = 50;

struct Pair {
  BenchService service{"change-latency-bench"};
  BenchDevice a{service, "a", true};
  BenchDevice b{service, "b", false};
  std::string workspace;
  std::unique_ptr<commands::SchedulerClock> clock = commands::machine_scheduler_clock();
  std::shared_ptr<online::LiveChannel> live;

  Pair() {
    workspace = a.ok("link_workspace", R"({"name":"Bench","slug":"bench"})").get<std::string>();
    a.ok("sync_now");
    b.ok("switch_workspace", R"({"id":")" + workspace + R"("})");
  }

  // B from here on follows the service on its own.
  void start_b() {
    commands::SchedulerParts parts;
    parts.engine = &b.engine();
    parts.store = b.store();
    parts.wakeup = &b.host().wakeup();
    parts.clock = clock.get();
    commands::spawn_sync_scheduler(b.host().runtime().io(), std::move(parts));
    live = online::new_live_channel(b.engine().session_signal());
    auto host = std::make_shared<online::LiveHost>();
    host->engine = &b.engine();
    host->store = b.store();
    host->request_sync = [this] { b.engine().request_sync(); };
    online::start_live_once(live, std::move(host), b.host().runtime().io().get_executor());
    while (!live->connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  bool b_has(const std::string& name) {
    auto lock = b.store().lock().value();
    return query_first(lock.conn(), "SELECT 1 FROM labels WHERE name = ?1", integer_column, name).value().has_value();
  }

  // Files on A and pushes; then `reach_b`; the microseconds until B has it.
  template <class Reach>
  double one_change(std::int64_t n, Reach reach_b) {
    const std::string name = "change " + std::to_string(n);
    return micros([&] {
      (void)create_label(a.store(), workspace, name, "#ffffff").value();
      if (!a.run(online::sync_pass(a.engine(), a.store()))) std::abort();
      reach_b();
      while (!b_has(name)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
  }
};

void BM_ChangeFromAToB(benchmark::State& state) {
  Pair p;
  std::vector<double> at_once, live;
  std::int64_t n = 0;
  for (int i = 0; i < kSamples; ++i)
    at_once.push_back(p.one_change(n++, [&] { p.b.ok("sync_now"); }));
  p.start_b();
  for (auto _ : state) live.push_back(p.one_change(n++, [] {}));
  state.counters["sync_now_at_once_ms"] = median(at_once) / 1000.0;
  state.counters["live_ms"] = median(live) / 1000.0;
  state.counters["live_over_at_once_ms"] = (median(live) - median(at_once)) / 1000.0;
  note_machine_load(state);
}
BENCHMARK(BM_ChangeFromAToB)->Iterations(kSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
