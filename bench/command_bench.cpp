// What the command frame adds to a store call: argument reading, a task on the
// runtime, a job on the blocking pool, the nudge, the answer written as JSON,
// and waiting for it, beside the same work called directly on the same file;
// and the frame's handoffs between threads with no work in them.
// Settings read and written; a task filed; the start-up bundle of a team of
// 10,000 tasks beside its bare loads written as JSON.
#include <benchmark/benchmark.h>

#include <future>
#include <optional>
#include <string>

#include "bench/bench_board.hpp"
#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "commands/runtime.hpp"
#include "core/json/text.hpp"
#include "core/messages/results_work.hpp"
#include "core/records/columns.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::bench;
using namespace wenlo::commands;

// A file with the given board and a host serving every command on it.
class BenchHost {
 public:
  explicit BenchHost(std::optional<int> board_tasks = std::nullopt) {
    if (board_tasks) {
      board_ = fill_board(file_.store(), *board_tasks);
      // The board is the database's own: its person is the local user and
      // its workspace the active one, so no call makes either.
      (void)write_setting(file_.store(), setting::kLocalUserId, board_->user_id).value();
      (void)write_setting(file_.store(), setting::kActiveWorkspaceId, board_->workspace_id).value();
      (void)write_setting(file_.store(), setting::kBootstrapped, "2024-05-01T09:30:00Z").value();
    }
    host_.emplace(CommandRegistry::of(all_commands()).value(), file_.store());
  }
  ~BenchHost() { host_.reset(); }
  const Store& store() const { return file_.store(); }
  const Board& board() const { return *board_; }
  std::string call(const std::string& command, const std::string& args) {
    auto answer = host_->call(command, args).value();
    if (!answer.ok()) throw std::runtime_error(command + ": " + answer.text);
    return std::move(answer.text);
  }

 private:
  BenchFile file_;
  std::optional<Board> board_;
  std::optional<CommandHost> host_;
};

void BM_WriteSettingBare(benchmark::State& state) {
  BenchHost b;
  for (auto _ : state) benchmark::DoNotOptimize(write_setting(b.store(), "theme", "dark"));
}
BENCHMARK(BM_WriteSettingBare)->Unit(benchmark::kMicrosecond);

void BM_WriteSettingThroughTheFrame(benchmark::State& state) {
  BenchHost b;
  for (auto _ : state) benchmark::DoNotOptimize(b.call("set_setting", R"({"key":"theme","value":"dark"})"));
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
  for (auto _ : state) benchmark::DoNotOptimize(b.call("get_setting", R"({"key":"theme"})"));
}
BENCHMARK(BM_ReadSettingThroughTheFrame)->Unit(benchmark::kMicrosecond);

// The frame's thread handoffs alone: a task on the runtime that puts an
// empty job on the blocking pool, whose end wakes the caller. The frame's
// fixed cost over a store call is about this; on a busy machine each wake-up
// may also wait for a free processor.
void BM_FrameHandoffsAlone(benchmark::State& state) {
  Runtime runtime;
  for (auto _ : state) {
    std::promise<void> done;
    auto answered = done.get_future();
    runtime.spawn([&] { runtime.spawn_blocking([&] { done.set_value(); }); });
    answered.wait();
  }
  note_machine_load(state);
}
BENCHMARK(BM_FrameHandoffsAlone)->Unit(benchmark::kMicrosecond);

// Filing a task: Store::create_issue called directly, and create_issue
// through the whole frame, in turn on one file (goal: a ratio of at most 1.2).
void BM_CreateIssueOverBare(benchmark::State& state) {
  BenchHost b(10);
  const Board& board = b.board();
  auto file_bare = [&](std::int64_t n) { file_task(b.store(), board, n); };
  auto file_through_frame = [&](std::int64_t n) {
    benchmark::DoNotOptimize(b.call(
        "create_issue", R"({"args":{"workspaceId":")" + board.workspace_id + R"(","teamId":")" + board.team_id +
                            R"(","title":"Framed task )" + std::to_string(n) +
                            R"(","description":"Steps to reproduce are in the linked report."}})"));
  };
  interleave(state, "bare_us", file_bare, "frame_us", file_through_frame);
}
BENCHMARK(BM_CreateIssueOverBare)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The loads the bundle is made of, each answer written as JSON, without the
// operations layer or the frame.
std::size_t bare_bootstrap(const Store& store, const Board& board) {
  std::string out;
  auto write = [&](const auto& records) { json::append_text(out, records); };
  for (auto key : {setting::kBootstrapped, setting::kLocalUserId, setting::kActiveWorkspaceId, setting::kVocabulary,
                   setting::kTheme})
    write(read_setting(store, key).value());
  write(load_user(store, board.user_id).value());
  write(load_workspace(store, board.workspace_id).value());
  write(load_teams(store, board.workspace_id).value());
  write(load_columns(store, board.team_id).value());
  write(load_team_issues(store, board.team_id).value());
  write(load_labels(store, board.workspace_id).value());
  write(load_workspace_people(store, board.workspace_id).value());
  write(load_workspace_issue_labels(store, board.workspace_id).value());
  return out.size();
}

// The start-up bundle of a team of 10,000 tasks through the frame, and its
// bare loads written as JSON (goal: a ratio of at most 1.3).
void BM_BootstrapOverBareLoads(benchmark::State& state) {
  BenchHost b(static_cast<int>(state.range(0)));
  interleave(
      state, "bare_us",
      [&](std::int64_t) { benchmark::DoNotOptimize(bare_bootstrap(b.store(), b.board())); }, "frame_us",
      [&](std::int64_t) { benchmark::DoNotOptimize(b.call("bootstrap", "{}")); });
}
BENCHMARK(BM_BootstrapOverBareLoads)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
