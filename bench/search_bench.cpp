// Search on 10,000 tasks (six-word titles, 300-character descriptions) and
// 10,000 comments through the command frame, each beside its peer in turn: a
// bare LIKE scan over the same rows (goal: a ratio of at most 1.5) and an
// FTS5 MATCH of the same words on a table built beforehand (at most 10). The
// search answers from an index kept between calls, brought up to date from
// what changed since the last.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_board.hpp"
#include "commands/command_table.hpp"
#include "commands/host.hpp"
#include "core/search/search_query.hpp"
#include "core/sqlite/query.hpp"
#include "core/records/search_corpus.hpp"
#include "core/store/store.hpp"

namespace {

using namespace wenlo;
using namespace wenlo::commands;

constexpr int kSearchTasks = 10'000;
constexpr int kSearchComments = 10'000;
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
    other_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Store& store() const { return *store_; }
  CommandHost& host() { return *host_; }
  // Another program's connection to the same file.
  const Store& other() {
    if (!other_) other_.emplace(open_store_file((dir_ / "wenlo.db").string()).value());
    return *other_;
  }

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
        "CREATE VIRTUAL TABLE bench_fts USING fts5(title, description);"
        "CREATE VIRTUAL TABLE bench_comment_fts USING fts5(body);");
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
    for (int i = 0; i < kSearchComments; ++i) {
      const auto body = text_of(random, words, 120);
      (void)prepare_bound(conn,
                          "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) VALUES (?1, ?2, "
                          "'u1', ?3, '2024-01-03 00:00:00+00:00', '2024-01-03 00:00:00+00:00')",
                          "c" + std::to_string(i), "i" + std::to_string(random() % kSearchTasks), body)
          .value()
          .run();
      (void)prepare_bound(conn, "INSERT INTO bench_comment_fts (body) VALUES (?1)", body).value().run();
    }
    (void)conn.execute_batch("COMMIT;");
  }

  std::filesystem::path dir_;
  std::optional<Store> store_;
  std::optional<Store> other_;
  std::optional<CommandHost> host_;
};

SearchBenchData& data() {
  static SearchBenchData d;
  return d;
}

std::string search_args(const char* query) {
  return std::string(R"({"workspaceId":"w1","query":")") + query + R"("})";
}

void search_through_the_frame(SearchBenchData& d, const std::string& args) {
  auto answer = d.host().call("search", args);
  if (!answer || !answer->ok()) throw std::runtime_error("search failed");
  benchmark::DoNotOptimize(answer);
}

// Reads the ids of the rows that hold the pattern, as a plain query would.
template <class... A>
std::size_t count_ids(const Store& store, const char* sql, const A&... args) {
  auto lock = store.lock().value();
  auto st = prepare_bound(lock.conn(), sql, args...).value();
  std::size_t found = 0;
  while (auto row = st.next().value()) found += row->text(0).value().size() > 0;
  return found;
}

std::size_t like_scan(const Store& store) {
  return count_ids(store,
                   "SELECT id FROM issues WHERE title LIKE ?1 OR description LIKE ?1 "
                   "UNION ALL SELECT id FROM comments WHERE body LIKE ?1",
                   std::string(kLikePattern));
}

std::size_t fts5_match(const Store& store) {
  return count_ids(store,
                   "SELECT rowid || '' FROM bench_fts WHERE bench_fts MATCH ?1 "
                   "UNION ALL SELECT rowid || '' FROM bench_comment_fts WHERE bench_comment_fts MATCH ?1",
                   std::string("sync badg*"));
}

void BM_SearchOverLikeScan(benchmark::State& state) {
  auto& d = data();
  const auto args = search_args(kSearchQuery);
  bench::interleave(
      state, "like_us", [&](std::int64_t) { benchmark::DoNotOptimize(like_scan(d.store())); }, "search_us",
      [&](std::int64_t) { search_through_the_frame(d, args); });
}
BENCHMARK(BM_SearchOverLikeScan)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_SearchOverFts5Match(benchmark::State& state) {
  auto& d = data();
  const auto args = search_args(kSearchQuery);
  bench::interleave(
      state, "fts5_us", [&](std::int64_t) { benchmark::DoNotOptimize(fts5_match(d.store())); }, "search_us",
      [&](std::int64_t) { search_through_the_frame(d, args); });
}
BENCHMARK(BM_SearchOverFts5Match)->Iterations(500)->Unit(benchmark::kMillisecond);

// A task's title edited on `writer`'s connection before every search, beside the LIKE scan.
void search_after_edits(benchmark::State& state, SearchBenchData& d, const Store& writer) {
  const auto args = search_args(kSearchQuery);
  bench::interleave(
      state, "like_us", [&](std::int64_t) { benchmark::DoNotOptimize(like_scan(d.store())); }, "edit_search_us",
      [&](std::int64_t n) {
        {
          auto lock = writer.lock().value();
          (void)prepare_bound(lock.conn(), "UPDATE issues SET title = ?2 WHERE id = ?1", "i" + std::to_string(n % 100),
                              "sync edited " + std::to_string(n))
              .value()
              .run();
        }
        search_through_the_frame(d, args);
      });
}

// Edited on the search's own connection: the index takes in that one task.
void BM_SearchAfterAnEditOverLikeScan(benchmark::State& state) { search_after_edits(state, data(), data().store()); }
BENCHMARK(BM_SearchAfterAnEditOverLikeScan)->Iterations(200)->Unit(benchmark::kMillisecond);

// Edited by another program: the search reads every row instead, as it did
// before an index was kept.
void BM_SearchAfterAnotherProgramsEditOverLikeScan(benchmark::State& state) {
  search_after_edits(state, data(), data().other());
}
BENCHMARK(BM_SearchAfterAnotherProgramsEditOverLikeScan)->Iterations(50)->Unit(benchmark::kMillisecond);

// The whole corpus read and scored row by row, as a search does when it
// cannot use the kept index (inside another operation's transaction).
void BM_SearchAsRowsAreRead(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    wenlo::SearchRun run(kSearchQuery);
    (void)scan_search_corpus(d.store(), "w1", [&run](const wenlo::SearchDocumentView& doc) { run.offer(doc); });
    benchmark::DoNotOptimize(std::move(run).hits());
  }
}
BENCHMARK(BM_SearchAsRowsAreRead)->Unit(benchmark::kMillisecond);

// Building the index from the corpus: the first search's extra cost.
void BM_SearchIndexBuild(benchmark::State& state) {
  auto& d = data();
  for (auto _ : state) {
    wenlo::SearchIndex index;
    (void)scan_search_corpus(d.store(), "w1", [&index](const wenlo::SearchDocumentView& doc) { index.put(doc); });
    benchmark::DoNotOptimize(index.size());
  }
}
BENCHMARK(BM_SearchIndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace
