// What a tool call costs an assistant: round trips over a pipe to a running
// wenlo-mcp on a workspace of 10,000 tasks, search_work and get_task beside
// ping, which reads nothing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench_board.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"

// Measures round trips to a wenlo-mcp child process over its standard input and output.
// BenchServer fills a database in a temporary directory, then starts the program on it through
// ServerPipe, and the benchmarks share that one server. Requests and answers are single lines,
// strictly one at a time, so each answer read belongs to the request just sent. The child is given
// this process's environment.
extern char** environ;

namespace {

using namespace wenlo;

constexpr int kTasks = 10'000;
constexpr int kRoundTrips = 1'000;

const char* const kWords[] = {"login", "sync", "export", "billing", "search", "badge", "upload", "theme"};

// A workspace of kTasks tasks with the local user, written in one go.
void fill_database(const std::string& path) {
  Store store = open_store_file(path).value();
  {
    // The block gives the lock back before the store is passed to the record functions below.
    auto lock = store.lock().value();
    // Only this fixture's speed: the server opens the file with its own settings.
    lock.conn().execute_batch("PRAGMA synchronous = OFF").value();
  }
  upsert_user(store, User{.id = "bench-user", .email = "", .display_name = "You", .created_at = store.now()}).value();
  write_setting(store, setting::kLocalUserId, "bench-user").value();
  Workspace ws = create_workspace(store, "Bench", "bench").value();
  write_setting(store, setting::kActiveWorkspaceId, ws.id).value();
  Team team = create_team(store, ws.id, "Engineering", "ENG").value();
  for (int i = 0; i < kTasks; ++i) {
    NewIssue n;
    n.workspace_id = ws.id;
    n.team_id = team.id;
    n.creator_id = "bench-user";
    // The three words act as base-8 digits of i, repeating every 512 tasks. With i = 19 the title
    // is "Fix the billing export case 19", since 19 % 8 = 3 and 19 / 8 = 2.
    n.title = std::string("Fix the ") + kWords[i % 8] + " " + kWords[(i / 8) % 8] + " case " + std::to_string(i);
    n.description = std::string("Seen while testing ") + kWords[(i / 64) % 8] + ".";
    create_issue(store, n).value();
  }
}

// A running server on the database, spoken to over two pipes.
class ServerPipe {
 public:
  ServerPipe(const std::string& program, const std::string& db) {
    int to_server[2], from_server[2];
    if (::pipe(to_server) != 0 || ::pipe(from_server) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    // The child must drop its copy of the write end of its own input, or it would never see end of
    // file when the parent closes in_.
    posix_spawn_file_actions_addclose(&actions, to_server[1]);
    posix_spawn_file_actions_addclose(&actions, from_server[0]);
    // The program is named by path, as posix_spawn does not search PATH. The argument list must
    // end in a null pointer.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(db.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
      throw std::runtime_error("could not start " + program);
    // The parent also closes the child's two ends; holding from_server[1] open would leave a read
    // waiting forever after the server had exited.
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    in_ = ::fdopen(to_server[1], "w");
    out_ = ::fdopen(from_server[0], "r");
  }
  // Closing in_ ends the server's input, so it has to come before the wait; waitpid then collects
  // the exited child.
  ~ServerPipe() {
    std::fclose(in_);
    std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // One request line out, one answer line back.
  std::size_t round_trip(const std::string& line) {
    std::fputs(line.c_str(), in_);
    // A stream on a pipe is fully buffered: without the flush the request would stay here while
    // getline waits for its answer. The line must bring its own newline.
    std::fflush(in_);
    // getline allocates the buffer when given null, and it has to be freed even when the read
    // fails, hence the free before the check.
    char* answer = nullptr;
    std::size_t capacity = 0;
    ssize_t n = ::getline(&answer, &capacity, out_);
    std::free(answer);
    if (n <= 0) throw std::runtime_error("the server stopped answering");
    return static_cast<std::size_t>(n);
  }

 private:
  pid_t pid_ = 0;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

class BenchServer {
 public:
  BenchServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-mcp-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the pattern must be a writable
    // string.
    dir_ = ::mkdtemp(pattern.data());
    std::string db = (dir_ / "wenlo.db").string();
    fill_database(db);
    pipe_.emplace(WENLO_MCP_PROGRAM, db);
  }
  ~BenchServer() {
    // The server has to be gone before its database directory is removed. The error_code form
    // keeps remove_all from reporting a failure by throwing in a destructor.
    pipe_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ServerPipe& pipe() { return *pipe_; }

 private:
  std::filesystem::path dir_;
  std::optional<ServerPipe> pipe_;
};

BenchServer& server() {
  static BenchServer s;
  return s;
}

void run_round_trips(benchmark::State& state, const std::string& line) {
  ServerPipe& pipe = server().pipe();
  std::size_t bytes = 0;
  for (auto _ : state) bytes += pipe.round_trip(line);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The newline is a separate literal because a raw string would keep \n as two characters.
void BM_Ping(benchmark::State& state) { run_round_trips(state, R"({"id":1,"method":"ping"})" "\n"); }

void BM_GetTask(benchmark::State& state) {
  run_round_trips(state,
                  R"({"id":1,"method":"tools/call","params":{"name":"get_task","arguments":{"reference":"ENG-5000"}}})"
                  "\n");
}

const char* const kSearchWorkLine =
    R"({"id":1,"method":"tools/call","params":{"name":"search_work","arguments":{"query":"billing exp"}}})"
    "\n";

void BM_SearchWork(benchmark::State& state) { run_round_trips(state, kSearchWorkLine); }

// search_work and ping in turn: what a search adds to a round trip.
void BM_SearchWorkOverPing(benchmark::State& state) {
  ServerPipe& pipe = server().pipe();
  wenlo::bench::interleave(
      state, "ping_us", [&](std::int64_t) { pipe.round_trip(R"({"id":1,"method":"ping"})" "\n"); }, "search_work_us",
      [&](std::int64_t) { pipe.round_trip(kSearchWorkLine); });
}

// Real time, because the server's work happens in another process and is missing from this one's
// CPU time.
BENCHMARK(BM_Ping)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GetTask)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SearchWork)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SearchWorkOverPing)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
