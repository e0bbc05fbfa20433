// A team's insights on 10,000 tasks, 50,000 activities and a running 90-day
// cycle: the whole command through the frame, beside the history read alone
// (Store::load_team_history), which the command cannot do without. The
// figures after the read should cost at most half as much again (1.5x).
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>

#include "bench/bench_board.hpp"
#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/base/clock.hpp"
#include "core/insights/insights.hpp"
#include "core/records/team_history.hpp"
#include "core/sqlite/query.hpp"
#include "core/records/search_corpus.hpp"
#include "core/store/store.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::commands;

// Times the `insights` command against the history load it depends on, over one SQLite fixture.
// data() builds that fixture on its first call, which comes before a timed loop, so filling is not
// measured. The clock is fixed and the random seed is constant, so repeated runs of one build work
// on the same rows. The benchmarks split the cost three ways: the whole command, the load by
// itself, and the figures worked out from a history loaded beforehand.
constexpr int kInsightTasks = 10'000;
constexpr int kMovesPerTask = 5;  // 50,000 activities
constexpr int kPeople = 20;
constexpr std::int64_t kDay = 86'400;
// The running cycle: 90 days from 2024-03-01, now on day 60.
const Timestamp kCycleStart = parse_timestamp("2024-03-01T00:00:00Z").value();
const Timestamp kBenchNow = *kCycleStart.plus_seconds(60 * kDay);

// Indexed by the same number as the state ids: 2 is both 's2' and "Doing". Order and names must
// match the workflow_states rows in fill().
const char* const kBenchColumns[] = {"Backlog", "Todo", "Doing", "Done", "Canceled"};

// Cuts the date and the time of day out of to_text() by position, dropping what follows the
// seconds, and adds a fixed UTC offset. The result has the shape of the timestamps written out in
// fill().
std::string stored(const Timestamp& t) {
  std::string text = t.to_text();
  return text.substr(0, 10) + " " + text.substr(11, 8) + "+00:00";
}

class InsightsBenchData {
 public:
  InsightsBenchData() {
    fill();
    // Made after fill(), so the host starts on committed rows, and "now" stays on day 60 whenever
    // the benchmark runs.
    host_.emplace(CommandRegistry::of(all_commands()).value(), file_.store(), fixed_clock(kBenchNow));
  }
  ~InsightsBenchData() { host_.reset(); }
  const Store& store() const { return file_.store(); }
  CommandHost& host() { return *host_; }

 private:
  void fill() {
    // One lock and one transaction span the whole fill; otherwise SQLite would commit each of the
    // 60,000 or so inserts separately.
    auto lock = file_.store().lock().value();
    auto& conn = lock.conn();
    (void)conn.execute_batch(
        "BEGIN;"
        "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w1', 'Acme', 'acme', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t1', 'w1', 'Eng', 'ENG', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES "
        "('s0', 't1', 'Backlog', 'backlog', '#888', 'a0'), ('s1', 't1', 'Todo', 'unstarted', '#888', 'a1'),"
        "('s2', 't1', 'Doing', 'started', '#888', 'a2'), ('s3', 't1', 'Done', 'completed', '#888', 'a3'),"
        "('s4', 't1', 'Canceled', 'canceled', '#888', 'a4');");
    for (int p = 0; p < kPeople; ++p) {
      (void)prepare_bound(conn,
                          "INSERT INTO users (id, email, display_name, created_at) VALUES (?1, ?2, ?3, "
                          "'2024-01-01 00:00:00+00:00')",
                          "u" + std::to_string(p), "p" + std::to_string(p) + "@x", "Person " + std::to_string(p))
          .value()
          .run();
    }
    // Four finished two-week cycles before the running one.
    for (int c = 0; c < 5; ++c) {
      // With c = 0 the cycle runs from day (0 - 4) * 14 = -56 to day -42; with c = 3 from day -14
      // to day 0, where the running cycle starts.
      Timestamp starts = c < 4 ? *kCycleStart.plus_seconds((c - 4) * 14 * kDay) : kCycleStart;
      Timestamp ends = c < 4 ? *starts.plus_seconds(14 * kDay) : *kCycleStart.plus_seconds(90 * kDay);
      (void)prepare_bound(conn,
                          "INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at) VALUES (?1, 't1', ?2, "
                          "NULL, ?3, ?4)",
                          "c" + std::to_string(c), c + 1, stored(starts), stored(ends))
          .value()
          .run();
    }
    std::mt19937 random(11);
    for (int i = 0; i < kInsightTasks; ++i) {
      const auto id = "i" + std::to_string(i);
      // Falls between just under 60 days before the cycle start and just under 50 days after it.
      // The draws are unsigned, so the cast must come before the minus sign, or the negative
      // offset would wrap to a huge number.
      Timestamp created = *kCycleStart.plus_seconds(-static_cast<std::int64_t>(random() % (60 * kDay)) +
                                                    static_cast<std::int64_t>(random() % (50 * kDay)));
      int last_column = 1;
      Timestamp when = created;
      // Kept until the issue row is written: that row takes the last move's column as its state,
      // and the activities refer to the issue by id.
      std::vector<std::pair<int, Timestamp>> moves;
      for (int m = 0; m < kMovesPerTask; ++m) {
        // Each move starts from the one before, so a task's moves never go back in time.
        when = *when.plus_seconds(static_cast<std::int64_t>(random() % (3 * kDay)));
        last_column = static_cast<int>(random() % 5);
        moves.emplace_back(last_column, when);
      }
      (void)prepare_bound(conn,
                          "INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, "
                          "creator_id, assignee_id, cycle_id, position, created_at, updated_at) VALUES (?1, 'w1', "
                          "'t1', ?2, 'A task', ?3, 'none', 'u0', ?4, ?5, 'a0', ?6, ?6)",
                          id, i + 1, "s" + std::to_string(last_column),
                          random() % 10 == 0 ? std::optional<std::string>() : "u" + std::to_string(random() % kPeople),
                          "c" + std::to_string(random() % 5), stored(created))
          .value()
          .run();
      for (std::size_t m = 0; m < moves.size(); ++m) {
        std::string payload = std::string(R"({"kind":"stateChanged","from":"Todo","to":")") +
                              kBenchColumns[moves[m].first] + R"(","from_id":"s1"})";
        (void)prepare_bound(conn,
                            "INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES (?1, ?2, "
                            "'u0', ?3, ?4)",
                            id + "-" + std::to_string(m), id, payload, stored(moves[m].second))
            .value()
            .run();
      }
    }
    (void)conn.execute_batch("COMMIT;");
  }

  bench::BenchFile file_;
  std::optional<CommandHost> host_;
};

InsightsBenchData& data() {
  static InsightsBenchData d;
  return d;
}

void BM_InsightsThroughTheFrame(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    auto answer = d.host().call("insights", R"({"teamId":"t1"})");
    // An ok answer is not enough: one that left out the burndown days would be timed as a success.
    if (!answer || !answer->ok() || answer->text.find(R"("burndown":{"days":[)") == std::string::npos)
      state.SkipWithError("insights failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_InsightsThroughTheFrame)->Unit(benchmark::kMillisecond);

void BM_LoadTeamHistory(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(load_team_history(d.store(), "t1"));
}
BENCHMARK(BM_LoadTeamHistory)->Unit(benchmark::kMillisecond);

// The figures alone, on a history read once.
void BM_InsightFiguresOnly(benchmark::State& state) {
  auto& d = data();
  const TeamHistory h = load_team_history(d.store(), "t1").value();
  for (auto _ : state) {
    // Inside the loop because it is part of the figures' cost; the burndown and the cycle times
    // both use it.
    TaskStateHistory moves = task_state_history(h.activities, h.columns);
    // Dereferenced below without a null check, so the fixture must keep a cycle that can be chosen
    // at kBenchNow.
    const Cycle* cycle = chosen_cycle(h.cycles, kBenchNow);
    benchmark::DoNotOptimize(burndown_points(h.issues, *cycle, moves, kBenchNow));
    benchmark::DoNotOptimize(cycle_time_stats(moves, kBenchNow));
    benchmark::DoNotOptimize(workload_summary(h.issues, h.state_kinds, kBenchNow));
  }
}
BENCHMARK(BM_InsightFiguresOnly)->Unit(benchmark::kMillisecond);

}  // namespace
