// The sync pass against the in-process double over TLS, each beside the
// store work it cannot do without, on a copy of the same database:
// - pulling 1,000 changes of another device (5 pages) beside applying the
//   same 1,000 in pages of 200 with apply_pulled_ops alone;
// - pushing 1,000 of this device (5 batches; they come back in the pull and
//   are skipped there) beside pending_sync_ops and mark_sync_ops_pushed of
//   them in batches of 200;
// - an idle pass (nothing to send, an empty page back);
// - a sealed push of 1,000 beside the same pass unsealed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_board.hpp"
#include "bench/bench_online.hpp"
#include "core/encryption/workspace_key.hpp"
#include "core/json/text.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/queue.hpp"
#include "core/sqlite/query.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/query.hpp"
#include "core/store/settings.hpp"
#include "online/client/device_key.hpp"
#include "online/client/sync_pass.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;

constexpr int kChanges = 1000;
constexpr std::size_t kPage = 200;

// A tag filed on another device: one insert.
SyncOp peer_tag(const std::string& workspace, std::int64_t wall) {
  SyncOp op;
  op.id = new_uuid_v4();
  op.workspace_id = workspace;
  op.entity = "labels";
  op.entity_id = new_uuid_v4();
  op.op = OpKind::Insert;
  op.at = make_hlc(wall, 0, "bench-peer");
  for (auto [key, value] : {std::pair<const char*, std::string>{"workspaceId", workspace}, {"name", "tag " + op.id},
                            {"color", "#ffffff"}})
    op.fields.push_back(FieldOp{key, value, op.at});
  return op;
}

std::vector<SyncOp> peer_tags(const std::string& workspace, std::int64_t round) {
  std::vector<SyncOp> ops;
  for (int i = 0; i < kChanges; ++i) ops.push_back(peer_tag(workspace, 2'000'000'000'000 + round * 10'000 + i));
  return ops;
}

// Tags filed here, straight into the journal in one transaction.
void queue_tags(const Store& store, const std::string& workspace) {
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  for (int i = 0; i < kChanges; ++i) {
    Hlc at = next_hlc(conn).value();
    std::vector<FieldOp> fields{FieldOp{"workspaceId", workspace, at}, FieldOp{"name", "mine " + new_uuid_v4(), at},
                                FieldOp{"color", "#000000", at}};
    (void)record_sync_op(conn, workspace, "labels", new_uuid_v4(), OpKind::Insert, std::move(fields), at).value();
  }
  (void)tx.commit().value();
}

// One device linked to a workspace of the double, and a copy of its
// database taken once it was in step, for the store work alone.
struct Rig {
  BenchService service{"sync-pass-bench"};
  BenchDevice device{service, "a", true};
  std::string workspace;
  std::optional<Store> copy;

  Rig() {
    workspace = device.ok("link_workspace", R"({"name":"Bench","slug":"bench"})").get<std::string>();
    pass();
    const std::string copy_path = (service.dir() / "copy.db").string();
    (void)with_connection(device.store(),
                          [&](sqlite::Connection& conn) -> Status { return run_sql(conn, "VACUUM INTO ?1", copy_path); })
        .value();
    copy.emplace(open_store_file(copy_path).value());
  }

  online::PassOutcome pass() {
    auto outcome = device.run(online::sync_pass(device.engine(), device.store()));
    if (!outcome) {
      std::fprintf(stderr, "the pass failed: %s\n", outcome.error().display().c_str());
      std::abort();
    }
    return *outcome;
  }
  double timed_pass() {
    online::PassOutcome outcome;
    double us = micros([&] { outcome = pass(); });
    benchmark::DoNotOptimize(outcome);
    return us;
  }

  // Another device's changes, posted into the double as it would push them.
  void post_to_service(const std::vector<SyncOp>& ops) {
    const std::string path = "/api/workspaces/" + workspace + "/ops";
    for (std::size_t from = 0; from < ops.size(); from += kPage) {
      std::string body = "{\"ops\":[";
      for (std::size_t i = from; i < std::min(ops.size(), from + kPage); ++i) {
        std::string text;
        json::append_text(text, ops[i]);
        if (i != from) body += ',';
        body += text;
      }
      body += "]}";
      service_double::Request request{"POST", path, device.access_token(), body};
      auto answer = service.service().state().handle(request);
      if (answer.status != 200) {
        std::fprintf(stderr, "the double refused the push: %u %s\n", answer.status, answer.body.c_str());
        std::abort();
      }
    }
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_PassPulling1000BesideApplyingThem(benchmark::State& state) {
  Rig& r = rig();
  auto alone = [&](std::int64_t n) {
    auto ops = peer_tags(r.workspace, 2 * n);
    return micros([&] {
      for (std::size_t from = 0; from < ops.size(); from += kPage) {
        std::vector<SyncOp> page(ops.begin() + static_cast<std::ptrdiff_t>(from),
                                 ops.begin() + static_cast<std::ptrdiff_t>(std::min(ops.size(), from + kPage)));
        (void)apply_pulled_ops(*r.copy, page).value();
      }
    });
  };
  auto pass = [&](std::int64_t n) {
    r.post_to_service(peer_tags(r.workspace, 2 * n + 1));
    return r.timed_pass();
  };
  interleave_timed(state, "apply_alone_us", alone, "pass_us", pass);
}
BENCHMARK(BM_PassPulling1000BesideApplyingThem)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassPushing1000BesideQueueWork(benchmark::State& state) {
  Rig& r = rig();
  auto alone = [&](std::int64_t) {
    queue_tags(*r.copy, r.workspace);
    return micros([&] {
      for (;;) {
        auto ops = pending_sync_ops(*r.copy, r.workspace, static_cast<std::int64_t>(kPage)).value();
        if (ops.empty()) break;
        std::vector<std::string> ids;
        for (const auto& op : ops) ids.push_back(op.id);
        (void)mark_sync_ops_pushed(*r.copy, ids).value();
      }
    });
  };
  auto pass = [&](std::int64_t) {
    queue_tags(r.device.store(), r.workspace);
    return r.timed_pass();
  };
  interleave_timed(state, "queue_alone_us", alone, "pass_us", pass);
}
BENCHMARK(BM_PassPushing1000BesideQueueWork)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdlePass(benchmark::State& state) {
  Rig& r = rig();
  r.pass();
  std::vector<double> us;
  for (auto _ : state) us.push_back(r.timed_pass());
  state.counters["median_ms"] = median(us) / 1000.0;
  note_machine_load(state);
}
BENCHMARK(BM_IdlePass)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The workspace key is put in place for the sealed side and taken away for
// the other; the device key stays.
void BM_SealedPassBesideUnsealed(benchmark::State& state) {
  Rig& r = rig();
  const Store& store = r.device.store();
  const std::string key_setting = workspace_key_setting(r.workspace);
  if (!online::turn_on_encryption(r.device.engine(), store)) std::abort();
  const std::string wrapped = read_setting(store, key_setting).value().value();
  auto set_key = [&](bool on) {
    (void)with_connection(store, [&](sqlite::Connection& conn) -> Status {
      if (on) return write_setting(conn, key_setting, wrapped);
      return run_sql(conn, "DELETE FROM settings WHERE key = ?1", key_setting);
    }).value();
  };
  auto side = [&](bool sealed) {
    set_key(sealed);
    queue_tags(store, r.workspace);
    return r.timed_pass();
  };
  interleave_timed(
      state, "unsealed_us", [&](std::int64_t) { return side(false); }, "sealed_us",
      [&](std::int64_t) { return side(true); });
  set_key(false);
}
BENCHMARK(BM_SealedPassBesideUnsealed)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
