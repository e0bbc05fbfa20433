// Applying a pull of 200 changes (100 new tasks, 100 edits of tasks the
// journal holds entries for) into a store whose journal holds 100,000
// entries, beside the same pull into one with an empty journal: the merge
// reads only the pulled rows' entries that can outweigh the pull, so neither
// the journal's size nor a row's long history should count. Two shapes: the
// entries spread over all 5,000 tasks (20 a task), and over the 200 tasks
// the pull edits (500 a task). Then the snapshot of a workspace of 10,000 tasks
// beside a bare read of its rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/bench_board.hpp"
#include "core/json/text.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_tree.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/snapshot.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/util/random.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;

constexpr int kBoardTasks = 5000;

std::vector<std::string> task_ids(const Store& store) {
  auto lock = store.lock().value();
  return query_all(lock.conn(), "SELECT id FROM issues ORDER BY id", text_column).value();
}

// Local edits of the board's first `rows` tasks, spread over them.
void fill_journal(const Store& store, const Board& b, const std::vector<std::string>& ids, int entries,
                  std::size_t rows) {
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  std::int64_t wall = 1'700'000'000'000;
  for (int i = 0; i < entries; ++i) {
    Hlc at = next_hlc(conn, wall + i).value();
    std::vector<FieldOp> fields{FieldOp{"title", "Edit " + std::to_string(i), at}};
    (void)record_sync_op(conn, b.workspace_id, "issues", ids[static_cast<std::size_t>(i) % rows], OpKind::Update,
                         std::move(fields), at)
        .value();
  }
  (void)tx.commit().value();
}

// A pull of another device, new in every round: 100 tasks filed there and
// 100 edits of the first `rows` tasks here, later than every local entry.
std::vector<SyncOp> pull_of_200(const Board& b, const std::vector<std::string>& ids, std::size_t rows,
                                std::int64_t round) {
  std::vector<SyncOp> ops;
  const std::int64_t wall = 1'800'000'000'000 + round * 1000;
  for (int i = 0; i < 200; ++i) {
    SyncOp op;
    op.id = "op-" + std::to_string(round) + "-" + std::to_string(i);
    op.workspace_id = b.workspace_id;
    op.entity = "issues";
    op.at = make_hlc(wall + i, 0, "bench-peer");
    auto field = [&](const char* key, json::Value v) { op.fields.push_back(FieldOp{key, std::move(v), op.at}); };
    if (i % 2 == 0) {
      op.entity_id = "pulled-" + std::to_string(round) + "-" + std::to_string(i);
      op.op = OpKind::Insert;
      field("workspaceId", b.workspace_id);
      field("teamId", b.team_id);
      field("number", 100'000 + round * 200 + i);
      field("creatorId", b.user_id);
      field("title", "Filed elsewhere");
      field("stateId", "state-todo");
      field("priority", "low");
      field("position", "zz" + std::to_string(i));
    } else {
      op.entity_id = ids[static_cast<std::size_t>(round * 100 + i) % rows];
      op.op = OpKind::Update;
      field("title", "Edited elsewhere " + std::to_string(round));
      field("priority", "high");
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

struct PullSide {
  BenchFile file;
  Board board;
  std::vector<std::string> ids;
  std::size_t rows;

  PullSide(int journal, std::size_t rows_)
      : board(fill_board(file.store(), kBoardTasks)), ids(task_ids(file.store())), rows(rows_ ? rows_ : ids.size()) {
    if (journal > 0) fill_journal(file.store(), board, ids, journal, rows);
  }
  void pull(std::int64_t round) const {
    (void)apply_pulled_ops(file.store(), pull_of_200(board, ids, rows, round)).value();
  }
};

// state.range(0): how many tasks the journal's entries and the pull's edits
// fall on, 0 for all of them.
void BM_PullOf200_EmptyVsFullJournal(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  PullSide empty(0, rows);
  PullSide full(100'000, rows);
  interleave(
      state, "empty_journal_us", [&](std::int64_t n) { empty.pull(n); }, "journal_100k_us",
      [&](std::int64_t n) { full.pull(n); });
}
BENCHMARK(BM_PullOf200_EmptyVsFullJournal)->Arg(0)->Arg(200)->Iterations(30)->Unit(benchmark::kMillisecond);

// The rows the snapshot reads, each written as its entry would be (every
// column a field with a clock) into a table of its own, in one transaction:
// the least a snapshot can do, reading the rows and writing their JSON.
void bare_snapshot(const Store& store, const std::string& workspace_id, std::int64_t round) {
  static constexpr const char* kScopes[][2] = {
      {"teams", "workspace_id = ?1"},
      {"workflow_states", "team_id IN (SELECT id FROM teams WHERE workspace_id = ?1)"},
      {"issues", "workspace_id = ?1"},
      {"comments", "issue_id IN (SELECT id FROM issues WHERE workspace_id = ?1)"},
  };
  const Hlc at = make_hlc(1'700'000'000'000 + round, 0, "0d6f7c52-8a1b-4f0e-9d3c-5b2a1e0f9c87");
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  (void)conn.execute_batch("CREATE TABLE IF NOT EXISTS bare_entries (id TEXT PRIMARY KEY, entity_id TEXT, payload TEXT)")
      .value();
  auto tx = Transaction::begin(conn).value();
  std::string out;
  for (const auto& [table, where] : kScopes) {
    auto st = conn.prepare_cached("SELECT * FROM " + std::string(table) + " WHERE " + where + " ORDER BY id").value();
    (void)st.bind(1, workspace_id);
    while (auto row = st.next().value()) {
      out.clear();
      json::TextWriter w(out);
      w.begin_array();
      for (int i = 0; i < row->column_count(); ++i) {
        w.begin_object();
        w.key("field");
        w.string(sqlite3_column_name(st.handle(), i));
        w.key("value");
        switch (sqlite3_column_type(st.handle(), i)) {
          case SQLITE_NULL: w.null(); break;
          case SQLITE_INTEGER: w.integer(sqlite3_column_int64(st.handle(), i)); break;
          default:
            w.string({reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), i)),
                      static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), i))});
        }
        w.key("at");
        json::Codec<Hlc>::write(w, at);
        w.end_object();
      }
      w.end_array();
      auto insert = conn.prepare_cached("INSERT INTO bare_entries VALUES (?1, ?2, ?3)").value();
      (void)insert.bind_all(new_uuid_v4(), row->text(0).value(), out);
      (void)insert.run().value();
    }
  }
  (void)tx.commit().value();
}

// The snapshot of a workspace of 10,000 tasks beside the bare one (goal: at most 2). Each round journals the whole
// workspace again, so later rounds also read the clocks the earlier ones left.
void BM_SnapshotOf10000TasksOverBare(benchmark::State& state) {
  BenchFile file;
  Board b = fill_board(file.store(), 10'000);
  interleave(
      state, "bare_us", [&](std::int64_t n) { bare_snapshot(file.store(), b.workspace_id, n); },
      "snapshot_us",
      [&](std::int64_t) { (void)export_workspace_snapshot(file.store(), b.workspace_id).value(); });
}
BENCHMARK(BM_SnapshotOf10000TasksOverBare)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
