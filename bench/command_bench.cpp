// What the command frame adds to a store call: one setting written and one
// read through the dispatcher (argument reading, a task on the runtime, a job
// on the blocking pool, the nudge, the answer written as JSON, waiting for
// it) beside the same store function called directly on the same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::commands;

class BenchHost {
 public:
  BenchHost() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_.emplace(open_store_file((dir_ / "wenlo.db").string()).value());
    host_.emplace(CommandRegistry::of(all_commands()).value(), *store_);
  }
  ~BenchHost() {
    host_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Store& store() const { return *store_; }
  CommandHost& host() { return *host_; }

 private:
  std::filesystem::path dir_;
  std::optional<Store> store_;
  std::optional<CommandHost> host_;
};

void BM_WriteSettingBare(benchmark::State& state) {
  BenchHost b;
  for (auto _ : state) benchmark::DoNotOptimize(write_setting(b.store(), "theme", "dark"));
}
BENCHMARK(BM_WriteSettingBare)->Unit(benchmark::kMicrosecond);

void BM_WriteSettingThroughTheFrame(benchmark::State& state) {
  BenchHost b;
  for (auto _ : state) benchmark::DoNotOptimize(b.host().call("set_setting", R"({"key":"theme","value":"dark"})"));
}
BENCHMARK(BM_WriteSettingThroughTheFrame)->Unit(benchmark::kMicrosecond);

void BM_ReadSettingBare(benchmark::State& state) {
  BenchHost b;
  (void)write_setting(b.store(), "theme", "dark");
  for (auto _ : state) benchmark::DoNotOptimize(read_setting(b.store(), "theme"));
}
BENCHMARK(BM_ReadSettingBare)->Unit(benchmark::kMicrosecond);

void BM_ReadSettingThroughTheFrame(benchmark::State& state) {
  BenchHost b;
  (void)write_setting(b.store(), "theme", "dark");
  for (auto _ : state) benchmark::DoNotOptimize(b.host().call("get_setting", R"({"key":"theme"})"));
}
BENCHMARK(BM_ReadSettingThroughTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
