// Our JSON reader and writer against nlohmann's parse and dump, on the same
// texts: a page of 200 sync operations and a bootstrap answer of 1,000 tasks.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/json_bench_data.hpp"
#include "core/json/text.hpp"
#include "core/model/sync.hpp"

namespace {

template <class T>
void read_ours(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto r = wenlo::json::from_text<T>(text);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void read_peer(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto v = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class T>
void write_ours(benchmark::State& state, const T& value) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = wenlo::json::to_text(value);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void write_peer(benchmark::State& state, const nlohmann::ordered_json& value) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = value.dump();
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

const std::vector<wenlo::SyncOp>& ops() {
  static const auto v = wenlo_bench::sync_op_page(200);
  return v;
}
const std::string& ops_text() {
  static const std::string s = wenlo::json::to_text(ops());
  return s;
}

void BM_SyncOps_Read_Ours(benchmark::State& s) { read_ours<std::vector<wenlo::SyncOp>>(s, ops_text()); }
void BM_SyncOps_Read_Nlohmann(benchmark::State& s) { read_peer(s, ops_text()); }
void BM_SyncOps_Write_Ours(benchmark::State& s) { write_ours(s, ops()); }
void BM_SyncOps_Write_Nlohmann(benchmark::State& s) { write_peer(s, nlohmann::ordered_json::parse(ops_text())); }

const wenlo::Bootstrap& boot() {
  static const auto b = wenlo_bench::bootstrap_answer(1000);
  return b;
}
const std::string& boot_text() {
  static const std::string s = wenlo::json::to_text(boot());
  return s;
}

void BM_Bootstrap_Read_Ours(benchmark::State& s) { read_ours<wenlo::Bootstrap>(s, boot_text()); }
void BM_Bootstrap_Read_Nlohmann(benchmark::State& s) { read_peer(s, boot_text()); }
void BM_Bootstrap_Write_Ours(benchmark::State& s) { write_ours(s, boot()); }
void BM_Bootstrap_Write_Nlohmann(benchmark::State& s) { write_peer(s, nlohmann::ordered_json::parse(boot_text())); }

BENCHMARK(BM_SyncOps_Read_Ours);
BENCHMARK(BM_SyncOps_Read_Nlohmann);
BENCHMARK(BM_SyncOps_Write_Ours);
BENCHMARK(BM_SyncOps_Write_Nlohmann);
BENCHMARK(BM_Bootstrap_Read_Ours);
BENCHMARK(BM_Bootstrap_Read_Nlohmann);
BENCHMARK(BM_Bootstrap_Write_Ours);
BENCHMARK(BM_Bootstrap_Write_Nlohmann);

}  // namespace

// Both sides run on a steady-state heap, as in a long-running program: with
// glibc's default trimming, every iteration would hand the heap back to the
// kernel and fault it in again, and the page faults would swamp the parsing.
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
