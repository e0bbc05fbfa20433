// Search on 10,000 tasks (six-word titles, 300-character descriptions)
// through the command frame, beside a bare LIKE scan over the same rows and,
// for reference, an FTS5 MATCH on a table built beforehand. The search reads
// every row and scores the query's terms; it should stay within 1.5 times the
// LIKE scan and within 8 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/search/search_query.hpp"
#include "core/sqlite/query.hpp"
#include "core/store/search_corpus.hpp"
#include "core/store/store.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::commands;

constexpr int kSearchTasks = 10'000;
constexpr const char* kSearchQuery = "sync badg";
constexpr const char* kLikePattern = "%sync%";

// A vocabulary of made-up words with a few real ones the queries look for.
std::vector<std::string> vocabulary(std::mt19937& random) {
  std::vector<std::string> words{"sync", "badge", "login", "crash", "board", "report", "column", "filter"};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  while (words.size() < 3000) {
    std::string w;
    for (std::size_t n = 3 + random() % 7; n > 0; --n) w += letters[random() % letters.size()];
    words.push_back(w);
  }
  return words;
}

std::string text_of(std::mt19937& random, const std::vector<std::string>& words, std::size_t length) {
  std::string out;
  while (out.size() < length) {
    if (!out.empty()) out += random() % 8 == 0 ? ". " : " ";
    out += words[random() % words.size()];
  }
  out.resize(length);
  return out;
}

class SearchBenchData {
 public:
  SearchBenchData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wenlo-search-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_.emplace(open_store_file((dir_ / "wenlo.db").string()).value());
    fill();
    host_.emplace(CommandRegistry::of(all_commands()).value(), *store_);
  }
  ~SearchBenchData() {
    host_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Store& store() const { return *store_; }
  CommandHost& host() { return *host_; }

 private:
  void fill() {
    auto lock = store_->lock().value();
    auto& conn = lock.conn();
    (void)conn.execute_batch(
        "BEGIN;"
        "INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w1', 'Acme', 'acme', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO users (id, email, display_name, created_at) VALUES ('u1', 'a@x', 'Ana', "
        "'2024-01-01 00:00:00+00:00');"
        "INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t1', 'w1', 'Eng', 'ENG', "
        "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');"
        "INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES "
        "('s1', 't1', 'Todo', 'unstarted', '#888', 'a0');"
        "CREATE VIRTUAL TABLE bench_fts USING fts5(title, description);");
    std::mt19937 random(7);
    const auto words = vocabulary(random);
    for (int i = 0; i < kSearchTasks; ++i) {
      std::string title;
      for (int w = 0; w < 6; ++w) title += (w ? " " : "") + words[random() % words.size()];
      const auto description = text_of(random, words, 300);
      const auto id = "i" + std::to_string(i);
      (void)prepare_bound(conn,
                          "INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, "
                          "priority, creator_id, position, created_at, updated_at) VALUES (?1, 'w1', 't1', ?2, ?3, ?4, "
                          "'s1', 'none', 'u1', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-02 00:00:00+00:00')",
                          id, i + 1, title, description)
          .value()
          .run();
      (void)prepare_bound(conn, "INSERT INTO bench_fts (title, description) VALUES (?1, ?2)", title, description)
          .value()
          .run();
    }
    (void)conn.execute_batch("COMMIT;");
  }

  std::filesystem::path dir_;
  std::optional<Store> store_;
  std::optional<CommandHost> host_;
};

SearchBenchData& data() {
  static SearchBenchData d;
  return d;
}

void BM_SearchThroughTheFrame(benchmark::State& state) {
  auto& d = data();
  const std::string args = std::string(R"({"workspaceId":"w1","query":")") + kSearchQuery + R"("})";
  for (auto _ : state) {
    auto answer = d.host().call("search", args);
    if (!answer || !answer->ok()) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_SearchThroughTheFrame)->Unit(benchmark::kMillisecond);

// Reads the ids of the rows that hold the pattern, as a plain query would.
template <class... A>
std::size_t count_ids(const Store& store, const char* sql, const A&... args) {
  auto lock = store.lock().value();
  auto st = prepare_bound(lock.conn(), sql, args...).value();
  std::size_t found = 0;
  while (auto row = st.next().value()) found += row->text(0).value().size() > 0;
  return found;
}

void BM_LikeScan(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(count_ids(d.store(), "SELECT id FROM issues WHERE title LIKE ?1 OR description LIKE ?1",
                                       std::string(kLikePattern)));
  }
}
BENCHMARK(BM_LikeScan)->Unit(benchmark::kMillisecond);

void BM_Fts5Match(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        count_ids(d.store(), "SELECT rowid || '' FROM bench_fts WHERE bench_fts MATCH ?1", std::string("sync badg*")));
  }
}
BENCHMARK(BM_Fts5Match)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The whole corpus copied out, then queried: how search ran before it scored
// the rows as they were read.
void BM_SearchOverACopiedCorpus(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    auto index = wenlo::build_search_index(d.store().load_search_corpus("w1").value());
    benchmark::DoNotOptimize(wenlo::run_search_query(index, kSearchQuery));
  }
}
BENCHMARK(BM_SearchOverACopiedCorpus)->Unit(benchmark::kMillisecond);

// The search itself, without the frame: rows scored as they are read.
void BM_SearchAsRowsAreRead(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    wenlo::SearchRun run(kSearchQuery);
    (void)d.store().scan_search_corpus("w1", [&run](const wenlo::SearchDocumentView& doc) { run.offer(doc); });
    benchmark::DoNotOptimize(std::move(run).hits());
  }
}
BENCHMARK(BM_SearchAsRowsAreRead)->Unit(benchmark::kMillisecond);

// The two halves of a search: the corpus read and the query over it.
void BM_SearchCorpusRead(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(d.store().load_search_corpus("w1"));
}
BENCHMARK(BM_SearchCorpusRead)->Unit(benchmark::kMillisecond);

void BM_SearchQueryOnly(benchmark::State& state) {
  auto& d = data();
  const auto index = wenlo::build_search_index(d.store().load_search_corpus("w1").value());
  for (auto _ : state) benchmark::DoNotOptimize(wenlo::run_search_query(index, kSearchQuery));
}
BENCHMARK(BM_SearchQueryOnly)->Unit(benchmark::kMillisecond);

}  // namespace
