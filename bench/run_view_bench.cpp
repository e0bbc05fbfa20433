// The whole `run_view` work on a file of 10,000 tasks (its four loads, the
// evaluation and the answer written as JSON) next to the least such a call
// must do: the same four loads and the tasks written as JSON (goal: at most
// 1.3 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/json/text.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/position/order_key.hpp"
#include "core/records/columns.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/store.hpp"
#include "ops/view_ops.hpp"

namespace {

using namespace wenlo;

// Measures what run_view_query adds to the loads it cannot avoid, on a generated file of tasks.
// ViewFile writes the rows once, and the four specs share it. Each iteration times bare_call and
// then view_call with its own clock, because the benchmark's reported time covers both together.
// The counters hold the separate means and the ratio to compare with the goal.
constexpr int kViewTasks = 10000;
const char* const kWorkspaceId = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";
const char* const kTeamId = "1f0e2d3c-4b5a-4968-8776-655443322110";

// Six columns, forty tags, tasks with 400-byte descriptions and up to two tags.
class ViewFile {
 public:
  ViewFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_.emplace(open_store_file((dir_ / "wenlo.db").string()).value());
    fill();
  }
  ~ViewFile() {
    // The store is closed before its directory is deleted.
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Store& store() const { return *store_; }

 private:
  void fill() {
    auto lock = store_->lock().value();
    auto& conn = lock.conn();
    auto tx = Transaction::begin(conn).value();
    // Carries its own SQL quotes because it is pasted into statement text; bound values below have
    // none.
    const std::string now = "'2024-05-01 09:30:00+00:00'";
    std::string sql = "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('" +
                      std::string(kWorkspaceId) + "', 'Bench', 'bench', " + now + ", " + now + ");";
    sql += "INSERT INTO users (id, email, display_name, created_at) VALUES ('u0', '', 'You', " + now + ");";
    sql += "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('" + std::string(kTeamId) +
           "', '" + kWorkspaceId + "', 'Engineering', 'ENG', " + now + ", " + now + ");";
    // Six columns, but tasks go to i % 5, so 's5' stays empty and gives spec 3, which shows empty
    // groups, one to show.
    const char* kinds[] = {"backlog", "unstarted", "started", "started", "completed", "canceled"};
    for (int i = 0; i < 6; ++i)
      sql += "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s" + std::to_string(i) +
             "', '" + kTeamId + "', 'Column " + std::to_string(i) + "', '" + kinds[i] + "', '#888', 'a" +
             std::to_string(i) + "');";
    for (int i = 0; i < 40; ++i)
      sql += "INSERT INTO labels (id, workspace_id, name, color) VALUES ('tag" + std::to_string(i) + "', '" +
             kWorkspaceId + "', 'Tag " + std::to_string(i) + "', '#bbb');";
    (void)conn.execute_batch(sql).value();
    // The word that spec 1 filters by comes after 390 other bytes, so a search from the front has
    // to pass them first. The é makes the text more than plain ASCII.
    const std::string description = std::string(390, 'x') + " login é";
    std::string position = "a0";
    for (int i = 0; i < kViewTasks; ++i) {
      // Adding i to a twelve-digit number keeps the last group of the id at twelve digits without
      // padding.
      std::string id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
      auto st = conn.prepare_cached(
                        "INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, "
                        "priority, creator_id, position, due_date, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, "
                        "?5, ?6, ?7, 'medium', 'u0', ?8, ?9, '2024-05-01 09:30:00+00:00', '2024-05-01 09:30:00+00:00')")
                    .value();
      std::optional<std::string> due;
      // Every fourth task has no due date; the rest fall on days 10 to 24, always two digits. For
      // i = 7, 7 % 4 is 3, so a date is set, on day 10 + 7 = 17.
      if (i % 4) due = "2024-05-" + std::to_string(10 + i % 15) + " 12:00:00+00:00";
      (void)st.bind_all(id, kWorkspaceId, kTeamId, i + 1, "Task number " + std::to_string(i), description,
                        "s" + std::to_string(i % 5), position, due);
      (void)st.run().value();
      // Gives 0, 1 or 2 tags. For i = 8 there are two, (56 + 0) % 40 = 16 and 17; neighbouring
      // numbers never coincide, so a task does not get the same tag twice.
      for (int t = 0; t < i % 3; ++t) {
        auto tag = conn.prepare_cached("INSERT OR IGNORE INTO issue_labels (issue_id, label_id) VALUES (?1, ?2)")
                       .value();
        (void)tag.bind_all(id, "tag" + std::to_string((i * 7 + t) % 40));
        (void)tag.run().value();
      }
      // An absent upper bound asks for a key after the current one, so positions follow the order
      // in which tasks are written.
      position = order_key_between(position, std::nullopt).value();
    }
    (void)tx.commit().value();
  }

  std::filesystem::path dir_;
  std::optional<Store> store_;
};

// The peer: the four loads and the tasks as JSON.
std::size_t bare_call(const Store& store) {
  auto tasks = load_team_issues(store, kTeamId).value();
  auto columns = load_columns(store, kTeamId).value();
  auto labels = load_labels(store, kWorkspaceId).value();
  auto tags = load_workspace_issue_labels(store, kWorkspaceId).value();
  // Keeps the compiler from dropping loads whose results are not otherwise used; only the tasks go
  // into the text.
  benchmark::DoNotOptimize(columns.data());
  benchmark::DoNotOptimize(labels.data());
  benchmark::DoNotOptimize(tags.size());
  return json::to_text(tasks).size();
}

std::size_t view_call(const Store& store, const ViewSpec& spec) {
  OpsContext ctx(store);
  return json::to_text(run_view_query(ctx, kWorkspaceId, kTeamId, spec).value()).size();
}

// Spec 0, like any number not handled here, is the default ViewSpec.
ViewSpec view_spec(int which) {
  ViewSpec s;
  if (which == 1) {
    // The two kinds cover columns 's1' to 's3', which hold 6,000 of the 10,000 tasks.
    s.filters = {filter::Text{"login"}, filter::StateKind{{"unstarted", "started"}}};
    s.group_by = GroupBy::Label;
    s.sort_by = SortBy::Title;
  } else if (which == 2) {
    // The 2,500 tasks without a due date take part here too, so grouping and sorting must both
    // deal with an absent value.
    s.group_by = GroupBy::DueDate;
    s.sort_by = SortBy::DueDate;
    s.sort_direction = SortDirection::Descending;
  } else if (which == 3) {
    s.group_by = GroupBy::State;
    s.show_empty_groups = true;
    s.sort_by = SortBy::Priority;
  }
  return s;
}

// The two calls taken in turn, so that both see the same machine; the
// counters hold each one's mean and their ratio.
void BM_RunViewOverBareLoads(benchmark::State& state) {
  // Static, so the file is filled once, before the first timed loop, and not again for each spec.
  static ViewFile file;
  const ViewSpec spec = view_spec(static_cast<int>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  double bare_ms = 0, view_ms = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(bare_call(file.store()));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(view_call(file.store(), spec));
    auto t2 = Clock::now();
    bare_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    view_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++runs;
  }
  // The fixed count of 20 iterations keeps `runs` above zero.
  state.counters["bare_ms"] = bare_ms / static_cast<double>(runs);
  state.counters["run_view_ms"] = view_ms / static_cast<double>(runs);
  // Both totals cover the same number of runs, so their ratio equals the ratio of the means.
  state.counters["ratio"] = view_ms / bare_ms;
}
BENCHMARK(BM_RunViewOverBareLoads)->ArgName("spec")->DenseRange(0, 3)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
