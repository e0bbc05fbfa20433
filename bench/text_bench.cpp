// Our text documents against the reference implementation of the format
// (yjs, run by node from bench/text_bench.mjs on the same workload): build a
// 10 KB description, apply 1,000 single-character edits one update at a
// time, merge 100 updates from another replica, encode the state. Each of our
// rows carries the reference's time and the ratio reference / ours: 1.0 or
// more means ours is at least as fast.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/text/document.hpp"
#include "core/text/text_document.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using wenlo::TextBytes;
using wenlo::TextDocument;

// One character inserted at `index`, or, when `insert` is empty, one removed there.
struct Edit {
  // Counts positions in the text as the earlier edits of the list left it, so a list must be
  // replayed in order from its starting text.
  std::size_t index = 0;
  std::u16string insert;
};

// Both edit lists start from `text`; neither builds on the other.
struct Workload {
  std::string text;
  std::vector<Edit> edits;
  std::vector<Edit> merge_edits;
};

// Keeps `length` in step with the edits made so far, so each index is valid when its turn comes.
// At length 3 an insert picks 0 to 3 (3 appends) and a removal picks 0 to 2.
std::vector<Edit> random_edits(std::mt19937& random, std::size_t length, int count) {
  std::vector<Edit> edits;
  for (int i = 0; i < count; ++i) {
    // An empty text must take an insert: there is nothing to remove, and the removal branch would
    // compute a remainder by zero.
    if (length == 0 || random() % 10 < 7) {
      edits.push_back({random() % (length + 1), std::u16string(1, static_cast<char16_t>(u'a' + random() % 26))});
      ++length;
    } else {
      edits.push_back({random() % length, {}});
      --length;
    }
  }
  return edits;
}

const Workload& workload() {
  static const Workload w = [] {
    const char* words[] = {"the", "task", "needs", "a", "review", "of", "sync", "when", "offline", "and", "merge",
                           "description", "with", "edits", "from", "two", "devices", "before", "release"};
    // The fixed seed and plain remainders, rather than library distributions, give the same
    // workload in every run, so times can be compared.
    std::mt19937 random(42);
    Workload w;
    while (w.text.size() < 10 * 1024) {
      w.text += words[random() % std::size(words)];
      w.text += random() % 12 == 0 ? '\n' : ' ';
    }
    // The loop can overshoot by part of a word, so the text is cut to exactly 10,240 bytes. It is
    // all ASCII, so this byte count is also the character count random_edits needs.
    w.text.resize(10 * 1024);
    w.edits = random_edits(random, w.text.size(), 1000);
    w.merge_edits = random_edits(random, w.text.size(), 100);
    return w;
  }();
  return w;
}

// Escapes just newlines, quotes and backslashes, which is enough for the workload's letters,
// spaces and newlines; other control characters would need escapes too.
std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + '"';
}

// Writes pairs such as [[5,"a"],[2,""]], where the empty string marks a removal at index 2.
std::string json_edits(const std::vector<Edit>& edits) {
  std::string out = "[";
  for (const auto& e : edits) {
    if (out.size() > 1) out += ',';
    // Each UTF-16 unit is narrowed to one byte, which holds because random_edits inserts only a to
    // z.
    out += "[" + std::to_string(e.index) + "," + json_text(std::string(e.insert.begin(), e.insert.end())) + "]";
  }
  return out + "]";
}

// The reference's mean seconds per step; empty when node or the yjs package
// (npm ci in tests/interop) is missing.
const std::map<std::string, double>& reference() {
  // Node runs once per process, on the first call, and all rows share its times.
  static const std::map<std::string, double> times = [] {
    std::map<std::string, double> out;
    const auto script = std::filesystem::path(__FILE__).parent_path() / "text_bench.mjs";
    const auto file = std::filesystem::temp_directory_path() / ("wenlo_text_bench_" + std::to_string(getpid()) + ".json");
    {
      const Workload& w = workload();
      // The stream closes with this block, so the file is complete before node reads it.
      std::ofstream json(file);
      json << "{\"text\":" << json_text(w.text) << ",\"edits\":" << json_edits(w.edits)
           << ",\"merge_edits\":" << json_edits(w.merge_edits) << ",\"warmup\":5,\"runs\":20}";
    }
    const std::string command = "node '" + script.string() + "' '" + file.string() + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char step[32];
      // The width 31 leaves room for the terminating null in `step`. Reading stops at the end of
      // output or at the first pair that does not parse.
      double seconds;
      while (std::fscanf(pipe, "%31s %lf", step, &seconds) == 2) out[step] = seconds;
      pclose(pipe);
    }
    std::filesystem::remove(file);
    return out;
  }();
  return times;
}

void compare(benchmark::State& state, const char* step, double our_seconds) {
  const auto& ref = reference();
  const auto it = ref.find(step);
  if (it == ref.end()) {
    state.SetLabel("reference not run: needs node and npm ci in tests/interop");
    return;
  }
  // `our_seconds` is the total over all iterations. With 0.1 s over 100 iterations ours is 1 ms,
  // so a reference of 2 ms gives a ratio of 2.0.
  const double ours = our_seconds / static_cast<double>(state.iterations());
  state.counters["reference_ms"] = it->second * 1e3;
  state.counters["ratio"] = it->second / ours;
}

// One edit in its own transaction, and its update as the store would journal it.
TextBytes edit(wenlo::text::Document& document, const Edit& e) {
  // Must be taken before the change: encode() uses it to tell what the receiver already has.
  const auto before = document.state_vector();
  if (e.insert.empty()) {
    document.remove(e.index, 1);
  } else {
    document.insert(e.index, e.insert);
  }
  return document.encode(before);
}

const TextBytes& built() {
  static const TextBytes state = wenlo::encode_document(wenlo::document_with_text(workload().text));
  return state;
}

// Decodes a new document on each call, so edits made in one iteration do not carry over to the
// next.
TextDocument loaded(const TextBytes& state) { return std::move(wenlo::load_document(state).value()); }

// Runs `timed` once per iteration with manual timing, so that set-up stays out.
template <class Setup, class Timed>
void measure(benchmark::State& state, const char* step, Setup setup, Timed timed) {
  double total = 0;
  for (auto _ : state) {
    // Made before the clock starts and destroyed after it is read, so neither loading nor freeing
    // documents is counted.
    auto input = setup();
    const auto start = Clock::now();
    timed(input);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  compare(state, step, total);
}

void BM_Build(benchmark::State& state) {
  measure(state, "build", [] { return 0; }, [](int) {
    TextBytes bytes = wenlo::encode_document(wenlo::document_with_text(workload().text));
    benchmark::DoNotOptimize(bytes);
  });
}

void BM_Edits(benchmark::State& state) {
  struct Pair {
    TextDocument a, b;
  };
  // Both replicas start from the same bytes. The timed part covers making each update on `a` as
  // well as applying it to `b`.
  measure(state, "edits", [] { return Pair{loaded(built()), loaded(built())}; }, [](Pair& p) {
    for (const auto& e : workload().edits) {
      if (!wenlo::apply_text_update(p.b, edit(p.a.engine(), e))) std::abort();
    }
  });
}

void BM_Merge(benchmark::State& state) {
  // Prepared before measuring starts. This also fills built(), so the timed merge merely reads it.
  static const std::vector<TextBytes> updates = [] {
    TextDocument other = loaded(built());
    std::vector<TextBytes> out;
    for (const auto& e : workload().merge_edits) out.push_back(edit(other.engine(), e));
    return out;
  }();
  measure(state, "merge", [] { return 0; }, [](int) {
    auto merged = wenlo::merge_text_updates(built(), "", updates);
    benchmark::DoNotOptimize(merged);
  });
}

void BM_Encode(benchmark::State& state) {
  static const TextDocument edited = [] {
    TextDocument document = loaded(built());
    // The returned updates are dropped; what matters here is the document that 1,000 edits leave
    // behind, which is then encoded repeatedly without being changed.
    for (const auto& e : workload().edits) edit(document.engine(), e);
    return document;
  }();
  measure(state, "encode", [] { return 0; }, [](int) {
    TextBytes bytes = wenlo::encode_document(edited);
    benchmark::DoNotOptimize(bytes);
  });
}

// The reference's own rows, as node measured them.
void BM_Reference(benchmark::State& state, const char* step) {
  const auto& ref = reference();
  const auto it = ref.find(step);
  for (auto _ : state) {
    if (it == ref.end()) {
      state.SkipWithError("reference not run: needs node and npm ci in tests/interop");
      // SkipWithError does not leave the loop by itself, so the break is needed.
      break;
    }
    state.SetIterationTime(it->second);
  }
}

}  // namespace

// Manual time is required here because measure() reports through SetIterationTime.
BENCHMARK(BM_Build)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edits)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->UseManualTime()->Unit(benchmark::kMillisecond);
// One iteration is enough, since the stored mean is the same each time. The last argument must
// match a step name printed by the script.
BENCHMARK_CAPTURE(BM_Reference, build, "build")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reference, edits, "edits")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reference, merge, "merge")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reference, encode, "encode")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
