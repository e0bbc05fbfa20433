// What the benchmarks share: a database file of their own, a board of many
// tasks written directly, and timing two pieces of work side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/position/order_key.hpp"
#include "core/model/issue.hpp"
#include "core/records/issue_create.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/model/issue_changes.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"

namespace wenlo::bench {

// A database file on disk (not in memory: the flush is part of the cost).
class BenchFile {
 public:
  BenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_.emplace(open_store_file((dir_ / "wenlo.db").string()).value());
  }
  ~BenchFile() {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Store& store() const { return *store_; }

 private:
  std::filesystem::path dir_;
  std::optional<Store> store_;
};

template <class F>
double micros(F work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// The machine's load over the last minute beside a figure: a ratio taken on
// a busy machine reads differently.
inline void note_machine_load(benchmark::State& state) {
  double load = 0;
  if (::getloadavg(&load, 1) == 1) state.counters["load1"] = load;
}

// The flush of a commit varies a lot with what else the disk does, so the
// ratios are measured with the two sides interleaved, one step each in turn:
// "ratio" is the mean time of the second over that of the first, and
// "median_ratio" the same of the median times, which a few stalls of a
// shared disk do not sway.
//
// interleave_timed takes sides that prepare their step untimed and answer
// the microseconds of the part measured.
template <class A, class B>
void interleave_timed(benchmark::State& state, const char* first_name, A first, const char* second_name, B second) {
  std::vector<double> first_us, second_us;
  std::int64_t n = 0;
  for (auto _ : state) {
    first_us.push_back(first(n));
    second_us.push_back(second(n));
    ++n;
  }
  double first_sum = std::accumulate(first_us.begin(), first_us.end(), 0.0);
  double second_sum = std::accumulate(second_us.begin(), second_us.end(), 0.0);
  state.counters[first_name] = first_sum / static_cast<double>(n);
  state.counters[second_name] = second_sum / static_cast<double>(n);
  state.counters["ratio"] = second_sum / first_sum;
  state.counters["median_ratio"] = median(second_us) / median(first_us);
  note_machine_load(state);
}

template <class A, class B>
void interleave(benchmark::State& state, const char* first_name, A first, const char* second_name, B second) {
  interleave_timed(
      state, first_name, [&](std::int64_t n) { return micros([&] { first(n); }); }, second_name,
      [&](std::int64_t n) { return micros([&] { second(n); }); });
}

// A workspace, a person and a team with the given number of open tasks in its
// first unstarted column, written in one transaction as filing would leave them.
struct Board {
  std::string team_id = "1f0e2d3c-4b5a-4968-8776-655443322110";
  std::string workspace_id = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";
  std::string user_id = "0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
};

inline Board fill_board(const Store& store, int tasks) {
  Board b;
  auto lock = store.lock().value();
  auto& conn = lock.conn();
  auto tx = Transaction::begin(conn).value();
  const std::string now = "'2024-05-01 09:30:00.5+00:00'";
  std::string sql = "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('" + b.workspace_id +
                    "', 'Bench', 'bench', " + now + ", " + now + ");";
  sql += "INSERT INTO users (id, email, display_name, created_at) VALUES ('" + b.user_id + "', '', 'You', " + now + ");";
  sql += "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('" + b.team_id + "', '" +
         b.workspace_id + "', 'Engineering', 'ENG', " + now + ", " + now + ");";
  sql += "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('state-todo', '" + b.team_id +
         "', 'Todo', 'unstarted', '#888', 'a0');";
  (void)conn.execute_batch(sql).value();
  std::string position = "a0";
  for (int i = 0; i < tasks; ++i) {
    auto st = conn.prepare_cached(
                      "INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, priority, "
                      "creator_id, assignee_id, position, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'state-todo', 'medium', ?7, ?7, ?8, ?9, ?9)")
                  .value();
    (void)st.bind_all(new_uuid_v4(), b.workspace_id, b.team_id, i + 1, "Task number " + std::to_string(i + 1),
                      "A short description of the work.", b.user_id, position, "2024-05-01 09:30:00.5+00:00");
    (void)st.run().value();
    position = order_key_between(position, std::nullopt).value();
  }
  (void)conn.execute_batch("UPDATE teams SET next_issue_number = " + std::to_string(tasks + 1)).value();
  (void)tx.commit().value();
  return b;
}

// One task filed the way the program files one.
inline void file_task(const Store& store, const Board& b, std::int64_t n) {
  NewIssue issue;
  issue.workspace_id = b.workspace_id;
  issue.team_id = b.team_id;
  issue.title = "Benchmark task " + std::to_string(n);
  issue.description = "Steps to reproduce are in the linked report.";
  issue.creator_id = b.user_id;
  issue.assignee_id = b.user_id;
  (void)create_issue(store, issue).value();
}

}  // namespace wenlo::bench
