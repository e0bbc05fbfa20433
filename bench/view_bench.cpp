// A view over 10,000 tasks must evaluate within one 120 Hz frame (8 ms) and
// within 3x a bare stable sort of the tasks' indices by position; the ratio
// is taken with the two in turn, each evaluation on a fresh copy of the
// inputs made outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_board.hpp"
#include "core/views/view_groups.hpp"

namespace {

using namespace wenlo;

constexpr int kTasks = 10000;
const Timestamp kNow = Timestamp::from_parts(1710072000, 0);

std::string description(std::mt19937& rng, bool ascii) {
  static const char* words[] = {"board", "Login", "crash", "update", "column", "window", "sync", "label"};
  std::string out;
  while (out.size() < 400) {
    out += words[rng() % 8];
    out += !ascii && rng() % 10 == 0 ? " é " : " ";
  }
  return out.substr(0, 400);
}

ViewInputs make_inputs() {
  std::mt19937 rng(7);
  ViewInputs in;
  const StateKind kinds[] = {StateKind::Backlog, StateKind::Unstarted, StateKind::Started,
                             StateKind::Started, StateKind::Completed, StateKind::Canceled};
  for (int i = 0; i < 6; ++i)
    in.columns.push_back({"col" + std::to_string(i), "t1", "Column " + std::to_string(i), kinds[i], "#aaa",
                          "a" + std::to_string(i), ""});
  for (int i = 0; i < 40; ++i)
    in.labels.push_back({"tag" + std::to_string(i), "w1", "Tag " + std::to_string(i), "#bbb", std::nullopt});
  in.now = kNow;
  for (int i = 0; i < kTasks; ++i) {
    Issue t;
    t.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    t.team_id = "t1";
    t.title = "Task number " + std::to_string(rng() % 5000) + (i % 7 == 0 ? " über" : "");
    t.description = description(rng, i % 10 != 0);  // one in ten is not ASCII
    t.state_id = in.columns[rng() % 5].id;  // the last column stays empty
    t.priority = static_cast<Priority>(rng() % 5);
    if (rng() % 3) t.estimate = rng() % 8;
    if (rng() % 4) t.assignee_id = "user" + std::to_string(rng() % 20);
    t.creator_id = "user0";
    if (rng() % 4) t.due_date = kNow.plus_seconds(static_cast<std::int64_t>(rng() % (30 * 86400)) - 15 * 86400);
    t.position = "a" + std::to_string(rng() % 100000);
    t.created_at = kNow;
    t.updated_at = kNow;
    std::vector<std::string> tags;
    for (unsigned n = rng() % 3; n > 0; --n) tags.push_back(in.labels[rng() % 40].id);
    if (!tags.empty()) in.labels_of_task[t.id] = std::move(tags);
    in.tasks.push_back(std::move(t));
  }
  return in;
}

const ViewInputs& inputs() {
  static const ViewInputs in = make_inputs();
  return in;
}

ViewSpec spec(int which) {
  ViewSpec s;
  switch (which) {
    case 1:
      s.filters = {filter::Text{"login"}, filter::Label{{"tag1", "tag2", "tag3", "tag4", "tag5", "tag6", "tag7"}},
                   filter::StateKind{{"unstarted", "started"}}};
      s.group_by = GroupBy::Label;
      s.sort_by = SortBy::Title;
      break;
    case 2:
      s.group_by = GroupBy::DueDate;
      s.sort_by = SortBy::DueDate;
      s.sort_direction = SortDirection::Descending;
      break;
    case 3:
      s.group_by = GroupBy::State;
      s.show_empty_groups = true;
      s.sort_by = SortBy::Priority;
      break;
    default:
      break;
  }
  return s;
}

// The evaluation takes its inputs over, so each run gets a fresh copy, made
// outside the timing.
void BM_RunViewGroups(benchmark::State& state) {
  const auto s = spec(static_cast<int>(state.range(0)));
  std::size_t shown = 0;
  ViewInputs in;  // kept across runs so that freeing what is left stays untimed
  for (auto _ : state) {
    state.PauseTiming();
    in = inputs();
    state.ResumeTiming();
    auto answer = evaluate_view(s, std::move(in));
    state.PauseTiming();
    shown = 0;
    for (const auto& g : answer.groups) shown += g.tasks.size();
    answer = {};  // freeing the tasks is not part of the evaluation
    state.ResumeTiming();
  }
  state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_RunViewGroups)
    ->ArgName("spec")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// The peer: one stable sort of the tasks' indices by position.
void sort_indices(const std::vector<Issue>& tasks) {
  std::vector<std::size_t> order(tasks.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return tasks[a].position < tasks[b].position; });
  benchmark::DoNotOptimize(order.data());
}

void BM_BaselineSortIndices(benchmark::State& state) {
  for (auto _ : state) sort_indices(inputs().tasks);
}
BENCHMARK(BM_BaselineSortIndices)->Unit(benchmark::kMillisecond);

void BM_RunViewOverSort(benchmark::State& state) {
  const auto s = spec(static_cast<int>(state.range(0)));
  std::vector<double> sort_us, view_us;
  ViewInputs in;
  ViewAnswer answer;
  for (auto _ : state) {
    sort_us.push_back(wenlo::bench::micros([&] { sort_indices(inputs().tasks); }));
    state.PauseTiming();
    in = inputs();
    answer = {};
    state.ResumeTiming();
    view_us.push_back(wenlo::bench::micros([&] { answer = evaluate_view(s, std::move(in)); }));
  }
  state.counters["sort_us"] = wenlo::bench::median(sort_us);
  state.counters["view_us"] = wenlo::bench::median(view_us);
  state.counters["median_ratio"] = wenlo::bench::median(view_us) / wenlo::bench::median(sort_us);
  wenlo::bench::note_machine_load(state);
}
BENCHMARK(BM_RunViewOverSort)->ArgName("spec")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
