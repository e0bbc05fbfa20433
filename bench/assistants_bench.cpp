// The assistants panel's two costly calls on a realistic home folder (a
// 5 MB .claude.json beside the other three configurations): the status of
// all four clients beside a bare read and parse of the same four files, and
// connecting Claude Code beside one read, parse, write and fsync of its file.
// Goals: status within 1.3x of its peer, connect within 3x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <toml.hpp>
#include <tsl/ordered_map.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/integrations/assistants.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/value_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wenlo;
using namespace wenlo::integrations;

std::string large_claude_json() {
  std::string out = R"({"numStartups":42,"projects":{)";
  for (int i = 0; out.size() < 5'000'000; ++i) {
    if (i) out += ',';
    out += "\"/home/me/src/project-" + std::to_string(i) +
           R"J(":{"allowedTools":["Bash(git *)","Edit"],"history":[{"display":"fix the parser — again","pastedContents":{}}],"lastCost":0.0125,"mcpServers":{}})J";
  }
  out += R"(},"mcpServers":{"a":{"command":"a","env":{"KEY":"k"}},"b":{"url":"http://x"}}})";
  return out;
}

class BenchHome {
 public:
  BenchHome() {
    std::string pattern = (fs::temp_directory_path() / "wenlo-assistants-bench-XXXXXX").string();
    home_ = ::mkdtemp(pattern.data());
    put(".claude.json", large_claude_json());
    put(".config/Claude/claude_desktop_config.json", R"({"mcpServers":{"wenlo":{"command":"/old/wenlo-mcp"}}})");
    put(".codex/config.toml", "# mine\nmodel = \"o3\"\n\n[mcp_servers.docs]\ncommand = \"npx\"\n");
    put(".gemini/settings.json", R"({"theme":"dark","context":{"fileName":"GEMINI.md"}})");
  }
  ~BenchHome() {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  AssistantPlace place() const { return {home_, home_ / "bin/wenlo", [] { return current_time(); }, &system_files()}; }
  fs::path file(const char* rel) const { return home_ / rel; }
  void drop_backups() const {
    for (const auto& e : fs::directory_iterator(home_))
      if (e.path().filename().string().find("wenlo-backup") != std::string::npos) fs::remove(e.path());
  }

 private:
  void put(const char* rel, const std::string& text) {
    fs::create_directories((home_ / rel).parent_path());
    std::ofstream(home_ / rel, std::ios::binary) << text;
  }
  fs::path home_;
};

// Our reader's quickest reading of a JSON text (members appended as read).
json::Value bare_json(const std::string& text) {
  json::TextReader reader(text);
  json::Value tree;
  reader.read_value(tree, true);
  return tree;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_AiClientStatuses(benchmark::State& state) {
  BenchHome home;
  auto place = home.place();
  for (auto _ : state) benchmark::DoNotOptimize(ai_client_statuses(place));
}
BENCHMARK(BM_AiClientStatuses)->Unit(benchmark::kMillisecond);

// The peer: each configuration read and parsed once.
void BM_BareParseOfTheFourFiles(benchmark::State& state) {
  BenchHome home;
  for (auto _ : state) {
    for (const char* rel : {".config/Claude/claude_desktop_config.json", ".claude.json", ".gemini/settings.json"})
      benchmark::DoNotOptimize(bare_json(slurp(home.file(rel))));
    std::istringstream toml_text(slurp(home.file(".codex/config.toml")));
    benchmark::DoNotOptimize(toml::parse<toml::preserve_comments, tsl::ordered_map, std::vector>(toml_text, "c"));
  }
}
BENCHMARK(BM_BareParseOfTheFourFiles)->Unit(benchmark::kMillisecond);

void BM_ConnectClaudeCode(benchmark::State& state) {
  BenchHome home;
  auto place = home.place();
  for (auto _ : state) {
    benchmark::DoNotOptimize(connect_ai_client(place, "claude-code"));
    state.PauseTiming();
    home.drop_backups();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConnectClaudeCode)->Unit(benchmark::kMillisecond);

// The peer: one read, parse, write and fsync of the same file.
void BM_ReadParseWriteFsync(benchmark::State& state) {
  BenchHome home;
  auto file = home.file(".claude.json");
  for (auto _ : state) {
    std::string text = json::write(bare_json(slurp(file)));
    int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_ReadParseWriteFsync)->Unit(benchmark::kMillisecond);

}  // namespace
