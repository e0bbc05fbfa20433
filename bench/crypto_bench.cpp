// Sealing a push batch of 200 journal entries with 1 KiB of fields each,
// beside writing the same entries as JSON (which the push does anyway), and
// opening a pulled page of them beside reading them from their JSON: sealing
// and opening should cost at most three times as much; sealing is also
// measured over a batch's whole life, which charges the allocator's deferred
// work to the side that caused it. Then reading the workspace key from the
// settings, once per sync pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_board.hpp"
#include "core/crypto/sealed_ops.hpp"
#include "core/crypto/wrapping.hpp"
#include "core/encryption/workspace_key.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/settings.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;

constexpr int kOps = 200;

// About 1 KiB of fields: a title, a description, a priority and a list of tags.
std::vector<SyncOp> batch() {
  std::vector<SyncOp> ops;
  for (int i = 0; i < kOps; ++i) {
    SyncOp op;
    op.id = "0b8f6a1c-2d3e-4f50-8a61-" + std::to_string(100000000000 + i);
    op.workspace_id = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";
    op.entity = "issues";
    op.entity_id = "7c6d5e4f-3a2b-4c1d-9e0f-" + std::to_string(200000000000 + i);
    op.op = OpKind::Update;
    op.at = Hlc{1'700'000'000'000 + i, 0, "3e2d1c0b-9a8f-4e7d-6c5b-4a3928170615"};
    auto field = [&](const char* key, json::Value v) { op.fields.push_back(FieldOp{key, std::move(v), op.at}); };
    field("title", "Write the quarterly report for the finance team " + std::to_string(i));
    field("description", std::string(420, 'd') + " with \"quotes\" and é");
    field("priority", "high");
    field("labelIds", json::Value::array({"label-one", "label-two", "label-three"}));
    ops.push_back(std::move(op));
  }
  return ops;
}

std::size_t fields_bytes(const std::vector<SyncOp>& ops) {
  std::size_t total = 0;
  for (const auto& op : ops) total += json::to_text(op.fields).size();
  return total;
}

void BM_SealOps200VsWritingThemAsJson(benchmark::State& state) {
  const SecretKey key = random_key();
  const std::vector<SyncOp> ops = batch();
  std::vector<double> write_us, seal_us;
  for (auto _ : state) {
    write_us.push_back(micros([&] {
      std::size_t bytes = 0;
      for (const auto& op : ops) bytes += json::to_text(op).size();
      benchmark::DoNotOptimize(bytes);
    }));
    std::vector<SyncOp> copy = ops;  // the pass hands its own entries over
    seal_us.push_back(micros([&] { benchmark::DoNotOptimize(seal_ops(key, std::move(copy)).value()); }));
  }
  state.counters["field_bytes_per_op"] = static_cast<double>(fields_bytes(ops)) / kOps;
  state.counters["json_write_us"] = median(write_us);
  state.counters["seal_ops_us"] = median(seal_us);
  state.counters["ratio"] = median(seal_us) / median(write_us);
}
BENCHMARK(BM_SealOps200VsWritingThemAsJson)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same comparison over a batch's whole life: made, then sealed or
// written, then dropped, each kind in a loop of its own, so that what the
// allocator leaves behind after one kind of work is paid by the next batch
// of that kind and never by the other kind's timing. Making and dropping a
// batch alone is taken off both sides.
void BM_SealOps200WholeBatch(benchmark::State& state) {
  const SecretKey key = random_key();
  const std::vector<SyncOp> ops = batch();
  auto loop = [&](auto&& work) {
    std::vector<double> us;
    for (int i = 0; i < kOps; ++i) us.push_back(micros([&] { work(std::vector<SyncOp>(ops)); }));
    return median(us);
  };
  for (auto _ : state) {
    const double dropped = loop([](std::vector<SyncOp> copy) { benchmark::DoNotOptimize(copy.data()); });
    const double written = loop([](std::vector<SyncOp> copy) {
      std::size_t bytes = 0;
      for (const auto& op : copy) bytes += json::to_text(op).size();
      benchmark::DoNotOptimize(bytes);
    });
    const double sealed =
        loop([&](std::vector<SyncOp> copy) { benchmark::DoNotOptimize(seal_ops(key, std::move(copy)).value()); });
    state.counters["made_and_dropped_us"] = dropped;
    state.counters["json_write_us"] = written - dropped;
    state.counters["seal_ops_us"] = sealed - dropped;
    state.counters["ratio"] = (sealed - dropped) / (written - dropped);
  }
}
BENCHMARK(BM_SealOps200WholeBatch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenOps200VsReadingThem(benchmark::State& state) {
  const SecretKey key = random_key();
  const std::vector<SyncOp> ops = batch();
  const std::vector<SyncOp> sealed = seal_ops(key, ops).value();
  std::vector<std::string> texts;
  for (const auto& op : ops) texts.push_back(json::to_text(op));
  std::vector<double> read_us, open_us;
  for (auto _ : state) {
    read_us.push_back(micros([&] {
      for (const auto& text : texts) benchmark::DoNotOptimize(json::from_text<SyncOp>(text).value());
    }));
    std::vector<SyncOp> copy = sealed;
    open_us.push_back(micros([&] {
      for (auto& op : copy) benchmark::DoNotOptimize(open_op(key, std::move(op)).value());
    }));
  }
  state.counters["json_read_us"] = median(read_us);
  state.counters["open_ops_us"] = median(open_us);
  state.counters["ratio"] = median(open_us) / median(read_us);
}
BENCHMARK(BM_OpenOps200VsReadingThem)->Iterations(200)->Unit(benchmark::kMillisecond);

// The settings read and the unwrapping; the keyring's own time is not in it.
void BM_LoadWorkspaceKey(benchmark::State& state) {
  BenchFile file;
  const SecretKey device = random_key();
  const SecretKey workspace_key = random_key();
  const auto wrapped = wrap_workspace_key(device, device_public_key(device), workspace_key).value();
  (void)write_setting(file.store(), workspace_key_setting("ws"), json::to_text(wrapped)).value();
  const DeviceKeySource source = [&]() -> Result<SecretKey> { return SecretKey(device.bytes()); };
  std::vector<double> us;
  for (auto _ : state) {
    us.push_back(micros([&] { benchmark::DoNotOptimize(load_workspace_key(file.store(), "ws", source).value()); }));
  }
  state.counters["median_us"] = median(us);
}
BENCHMARK(BM_LoadWorkspaceKey)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
