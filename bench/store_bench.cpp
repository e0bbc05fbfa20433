// The cost of one journalled change (a write transaction with one update
// entry) against journals of 0, 10,000 and 100,000 entries, next to a bare
// insert-and-commit of a row of the same size on the same file settings. The
// flush of the commit is the floor of both; the journal should add little to
// it and nothing that grows with its size. Then filing a task in teams of 10
// and 10,000 tasks beside the same bare insert-and-commit, reading a team's
// 10,000 tasks beside a bare SELECT * of the same rows, importing 5,000 rows
// beside 5,000 bare inserts in one transaction (and the rows those tasks
// store written bare, the least an import can write), and reading the search corpus
// of 10,000 tasks and 10,000 comments beside a bare select of those rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/json/value_tree.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/issue.hpp"
#include "core/position/order_key.hpp"
#include "core/records/import.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/search_corpus.hpp"
#include "core/store/store.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/util/random.hpp"
#include "bench/bench_board.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;

Cycle cycle(std::int64_t number) {
  Cycle c;
  c.id = "9b2f6c1e-4d1a-4c3e-9f57-2a8b1d0e6f31";
  c.team_id = "1f0e2d3c-4b5a-4968-8776-655443322110";
  c.number = number;
  c.name = "Sprint";
  c.starts_at = Timestamp::from_parts(1714555800, 0);
  c.ends_at = Timestamp::from_parts(1715765400, 0);
  return c;
}

// Earlier entries of this device spread over many rows, as a used journal is.
void fill_journal(const Store& store, int entries) {
  auto lock = store.lock();
  auto& conn = lock->conn();
  auto tx = Transaction::begin(conn).value();
  std::int64_t wall = current_time().unix_millis() - entries;
  for (int i = 0; i < entries; ++i) {
    Hlc at = next_hlc(conn, wall + i).value();
    std::vector<FieldOp> fields{FieldOp{"number", i, at}};
    (void)record_sync_op(conn, "ws", "cycles", "row-" + std::to_string(i % 5000), OpKind::Update, std::move(fields), at)
        .value();
  }
  (void)tx.commit().value();
}

// One journalled change: a write transaction with one update entry.
void journalled_change(const Store& store, std::int64_t n) {
  auto lock = store.lock().value();
  auto tx = Transaction::begin(lock.conn()).value();
  (void)record_update_op(lock.conn(), "ws", "cycle-1", cycle(n), cycle(n + 1)).value();
  (void)tx.commit().value();
}

// A row of the journal's size in a table without the journal's indexes, and
// no clock read, on the same connection settings.
void bare_insert(const Store& store, std::int64_t n) {
  static const std::string payload =
      R"([{"field":"number","value":12,"at":{"wall":1714555800000,"counter":0,"device":"0d6f7c52-8a1b-4f0e-9d3c-5b2a1e0f9c87"}}])";
  auto lock = store.lock().value();
  (void)lock.conn()
      .execute_batch("CREATE TABLE IF NOT EXISTS bare (id TEXT PRIMARY KEY, workspace_id TEXT, entity TEXT, "
                     "entity_id TEXT, op TEXT, payload TEXT, hlc_wall INTEGER, hlc_counter INTEGER, device_id TEXT)")
      .value();
  auto tx = Transaction::begin(lock.conn()).value();
  {
    auto st = lock.conn().prepare_cached("INSERT INTO bare VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)").value();
    (void)st.bind_all("entry-" + std::to_string(n), "ws", "cycles", "cycle-1", "update", payload, n, 0,
                      "0d6f7c52-8a1b-4f0e-9d3c-5b2a1e0f9c87");
    (void)st.run().value();
  }
  (void)tx.commit().value();
}

void BM_JournalledChange(benchmark::State& state) {
  BenchFile file;
  fill_journal(file.store(), static_cast<int>(state.range(0)));
  std::int64_t n = 0;
  for (auto _ : state) journalled_change(file.store(), n++);
}
BENCHMARK(BM_JournalledChange)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BareInsertAndCommit(benchmark::State& state) {
  BenchFile file;
  std::int64_t n = 0;
  for (auto _ : state) bare_insert(file.store(), n++);
}
BENCHMARK(BM_BareInsertAndCommit)->Unit(benchmark::kMicrosecond);

// A journalled change against a journal of the given size, and one against
// an empty journal (goal: a ratio of at most 1.2).
void BM_JournalSizeRatio(benchmark::State& state) {
  BenchFile empty, filled;
  fill_journal(filled.store(), static_cast<int>(state.range(0)));
  interleave(
      state, "empty_us", [&](std::int64_t n) { journalled_change(empty.store(), n); }, "filled_us",
      [&](std::int64_t n) { journalled_change(filled.store(), n); });
}
BENCHMARK(BM_JournalSizeRatio)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A bare insert-and-commit and a journalled change on one file with a journal
// of the given size (goal: a ratio of at most 1.5).
void BM_JournalledOverBare(benchmark::State& state) {
  BenchFile file;
  fill_journal(file.store(), static_cast<int>(state.range(0)));
  interleave(
      state, "bare_us", [&](std::int64_t n) { bare_insert(file.store(), n); }, "journalled_us",
      [&](std::int64_t n) { journalled_change(file.store(), n); });
}
BENCHMARK(BM_JournalledOverBare)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- Tasks: filing one, and reading a team's board ----

// Filing a task (number, column, position, description document, history,
// followers, journal entry, the rules after the commit, the read back) next
// to a bare insert-and-commit of one row on the same file (goal: at most 2).
void BM_FileTaskOverBare(benchmark::State& state) {
  BenchFile file;
  Board board = fill_board(file.store(), static_cast<int>(state.range(0)));
  interleave(
      state, "bare_us", [&](std::int64_t n) { bare_insert(file.store(), n); }, "file_us",
      [&](std::int64_t n) { file_task(file.store(), board, n); });
}
// Each step files one more task: a fixed number of steps keeps the teams near their sizes.
constexpr int kFilingSteps = 500;
BENCHMARK(BM_FileTaskOverBare)->Arg(10)->Arg(10000)->Iterations(kFilingSteps)->Unit(benchmark::kMicrosecond);

// Filing into a team of 10,000 tasks next to filing into a team of 10
// (goal: flat, a ratio near 1).
void BM_FileTaskTeamSizeRatio(benchmark::State& state) {
  BenchFile small, large;
  Board small_board = fill_board(small.store(), 10);
  Board large_board = fill_board(large.store(), 10000);
  interleave(
      state, "team_of_10_us", [&](std::int64_t n) { file_task(small.store(), small_board, n); }, "team_of_10000_us",
      [&](std::int64_t n) { file_task(large.store(), large_board, n); });
}
BENCHMARK(BM_FileTaskTeamSizeRatio)->Iterations(kFilingSteps)->Unit(benchmark::kMicrosecond);

// Every column of every row as text: the least a read of the rows can do.
std::size_t read_rows_as_text(sqlite::Statement& st) {
  std::size_t rows = 0;
  std::vector<std::string> values;
  while (auto row = st.next().value()) {
    values.clear();
    for (int i = 0; i < row->column_count(); ++i) {
      auto* text = sqlite3_column_text(st.handle(), i);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), i)));
    }
    benchmark::DoNotOptimize(values.data());
    ++rows;
  }
  return rows;
}

std::size_t bare_select(const Store& store, const std::string& team_id) {
  auto lock = store.lock().value();
  auto st = lock.conn()
                .prepare_cached("SELECT * FROM issues WHERE team_id = ?1 AND archived_at IS NULL ORDER BY position, id")
                .value();
  (void)st.bind(1, team_id);
  return read_rows_as_text(st);
}

// A team's 10,000 tasks through load_team_issues next to a bare SELECT * of
// the same rows (goal: at most 2).
void BM_LoadTeamIssuesOverBare(benchmark::State& state) {
  BenchFile file;
  Board board = fill_board(file.store(), static_cast<int>(state.range(0)));
  interleave(
      state, "bare_us", [&](std::int64_t) { benchmark::DoNotOptimize(bare_select(file.store(), board.team_id)); },
      "load_us",
      [&](std::int64_t) { benchmark::DoNotOptimize(load_team_issues(file.store(), board.team_id).value()); });
}
BENCHMARK(BM_LoadTeamIssuesOverBare)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- Importing rows, and the search corpus ----

// Rows as a tracker's export gives them: a status, a priority, a tag or two, a
// due date and an estimate on some.
ImportPreview import_rows(int rows) {
  ImportPreview p;
  p.labels = {"bug", "feature", "docs"};
  for (int i = 0; i < rows; ++i) {
    ImportRow r;
    r.title = "Imported task " + std::to_string(i);
    r.description = "Brought over from the old tracker, row " + std::to_string(i) + ".";
    r.priority = static_cast<Priority>(i % 5);
    r.labels = {p.labels[static_cast<std::size_t>(i) % 3]};
    if (i % 4 == 0) r.due_date = "2024-06-" + std::to_string(10 + i % 18);
    if (i % 3 == 0) r.estimate = i % 8;
    r.row = static_cast<std::uint64_t>(i) + 2;
    p.tasks.push_back(std::move(r));
  }
  return p;
}

// The same number of task rows written bare: one prepared insert in one transaction.
void bare_task_inserts(const Store& store, const Board& b, int rows, int round) {
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  for (int i = 0; i < rows; ++i) {
    auto st = conn.prepare_cached(
                      "INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, priority, "
                      "creator_id, position, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'state-todo', 'medium', ?7, ?8, ?9, ?9)")
                  .value();
    (void)st.bind_all(new_uuid_v4(), b.workspace_id, b.team_id, 1'000'000 * (round + 1) + i,
                      "Imported task " + std::to_string(i), "Brought over from the old tracker.", b.user_id,
                      "a" + std::to_string(i), "2024-05-01 09:30:00.5+00:00");
    (void)st.run().value();
  }
  (void)tx.commit().value();
}

// Goal: the import at most 3 times the bare inserts.
void BM_ImportOverBare(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  BenchFile imported, bare;
  Board ib = fill_board(imported.store(), 0), bb = fill_board(bare.store(), 0);
  ImportPreview preview = import_rows(rows);
  interleave(
      state, "bare_us", [&](std::int64_t n) { bare_task_inserts(bare.store(), bb, rows, static_cast<int>(n)); },
      "import_us",
      [&](std::int64_t) {
        (void)apply_import(imported.store(), ib.workspace_id, ib.team_id, ib.user_id, preview, {}).value();
      });
}
BENCHMARK(BM_ImportOverBare)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

// What one imported task stores, written bare in the import's batches: its
// row with its document, its history line, its follower, its tag, and its
// two journal entries at their usual sizes (the insert with every field and
// its clock, the tags' update). No import can write less than this, so its
// ratio over the bare inserts is the floor of the import's.
constexpr std::size_t kInsertEntryBytes = 3140, kTagsEntryBytes = 160;
constexpr int kImportBatch = 1000;

void imported_rows_bare(const Store& store, const Board& b, const std::string& tag_id, int rows, int round) {
  static const std::string insert_entry(kInsertEntryBytes, 'i'), tags_entry(kTagsEntryBytes, 't');
  constexpr const char* kAt = "2024-05-01 09:30:00.5+00:00";
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto run = [&](const char* sql, const auto&... args) {
    auto st = conn.prepare_cached(sql).value();
    (void)st.bind_all(args...);
    (void)st.run().value();
  };
  for (int start = 0; start < rows; start += kImportBatch) {
    auto tx = Transaction::begin(conn).value();
    for (int i = start; i < std::min(rows, start + kImportBatch); ++i) {
      const std::string id = new_uuid_v4();
      run("INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, priority, creator_id, "
          "position, created_at, updated_at, description_state) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'state-todo', 'medium', ?7, ?8, ?9, ?9, zeroblob(58))",
          id, b.workspace_id, b.team_id, 1'000'000 * (round + 1) + i, "Imported task " + std::to_string(i),
          "Brought over from the old tracker.", b.user_id, "a" + std::to_string(i), kAt);
      run("INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
          new_uuid_v4(), id, b.user_id, R"({"kind":"created"})", kAt);
      run("INSERT INTO subscriptions (issue_id, user_id, created_at) VALUES (?1, ?2, ?3)", id, b.user_id, kAt);
      run("INSERT INTO issue_labels (issue_id, label_id) VALUES (?1, ?2)", id, tag_id);
      const std::int64_t wall = 1'700'000'000'000 + round * 100'000 + i;
      for (const auto& [op, payload] : {std::pair{"insert", &insert_entry}, std::pair{"update", &tags_entry}})
        run("INSERT INTO sync_ops (id, workspace_id, entity, entity_id, op, payload, hlc_wall, hlc_counter, device_id) "
            "VALUES (?1, ?2, 'issues', ?3, ?4, ?5, ?6, 0, '0d6f7c52-8a1b-4f0e-9d3c-5b2a1e0f9c87')",
            new_uuid_v4(), b.workspace_id, id, op, *payload, wall);
    }
    (void)tx.commit().value();
  }
}

void BM_ImportedRowsBareOverBare(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  BenchFile written, bare;
  Board wb = fill_board(written.store(), 0), bb = fill_board(bare.store(), 0);
  const std::string tag_id = create_label(written.store(), wb.workspace_id, "bug", "#888").value().id;
  interleave(
      state, "bare_us", [&](std::int64_t n) { bare_task_inserts(bare.store(), bb, rows, static_cast<int>(n)); },
      "imported_rows_us",
      [&](std::int64_t n) { imported_rows_bare(written.store(), wb, tag_id, rows, static_cast<int>(n)); });
}
BENCHMARK(BM_ImportedRowsBareOverBare)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

// One comment on each task, written bare.
void add_comments(const Store& store, const Board& b) {
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  auto ids = [&] {
    std::vector<std::string> out;
    auto st = conn.prepare("SELECT id FROM issues").value();
    while (auto row = st.next().value()) out.push_back(row->text(0).value());
    return out;
  }();
  for (const std::string& id : ids) {
    auto st = conn.prepare_cached(
                      "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?5)")
                  .value();
    (void)st.bind_all(new_uuid_v4(), id, b.user_id, "Looked into this; the cause is in the sync layer.",
                      "2024-05-01 09:30:00.5+00:00");
    (void)st.run().value();
  }
  (void)tx.commit().value();
}

// The rows the corpus reads, every column as text.
std::size_t bare_corpus_select(const Store& store, const std::string& workspace_id) {
  auto lock = store.lock().value();
  std::size_t rows = 0;
  for (const char* sql : {"SELECT i.id, t.key, i.number, i.title, i.description, i.updated_at FROM issues i "
                          "JOIN teams t ON t.id = i.team_id WHERE i.workspace_id = ?1",
                          "SELECT c.id, u.display_name, c.body, c.issue_id, c.created_at FROM comments c "
                          "JOIN issues i ON i.id = c.issue_id LEFT JOIN users u ON u.id = c.author_id "
                          "WHERE i.workspace_id = ?1 AND c.deleted_at IS NULL"}) {
    auto st = lock.conn().prepare_cached(sql).value();
    (void)st.bind(1, workspace_id);
    rows += read_rows_as_text(st);
  }
  return rows;
}

// Goal: the corpus at most 1.5 times the bare select.
void BM_SearchCorpusOverBare(benchmark::State& state) {
  BenchFile file;
  Board board = fill_board(file.store(), static_cast<int>(state.range(0)));
  add_comments(file.store(), board);
  interleave(
      state, "bare_us",
      [&](std::int64_t) { benchmark::DoNotOptimize(bare_corpus_select(file.store(), board.workspace_id)); },
      "corpus_us",
      [&](std::int64_t) { benchmark::DoNotOptimize(load_search_corpus(file.store(), board.workspace_id).value()); });
}
BENCHMARK(BM_SearchCorpusOverBare)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

