// The classifier runs inside the write of every task filed: one suggestion
// for a task with a 2 KB description should take well under 50 µs.
#include <benchmark/benchmark.h>

#include <string>

#include "core/classify/features.hpp"
#include "core/classify/prediction.hpp"

namespace {

const std::string kTitle = "Board takes ages to load and sometimes crashes after the last update";

// About 2 KB of a realistic description, with some markup.
std::string description() {
  const std::string paragraph =
      "<p>Since updating to version 2.4 the board for the Platform team takes between eight and twelve seconds to "
      "open. While it loads the window does not respond, and twice today the app closed without any error message. "
      "The team has about 1,200 open tasks across six columns and roughly forty labels. Other boards with fewer "
      "tasks open normally. Steps: open the Platform team, switch to the board layout, wait. Expected: the board "
      "shows within a second, as it did before the update. Happens on Windows and Linux.</p>";
  std::string out;
  while (out.size() < 2048) out += paragraph;
  return out.substr(0, 2048);
}

void BM_SuggestPriorityAndTag(benchmark::State& state) {
  const std::string body = description();
  wenlo::suggest_priority_and_tag(kTitle, body);  // the model is read on first use, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(wenlo::suggest_priority_and_tag(kTitle, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kTitle.size() + body.size())));
}
BENCHMARK(BM_SuggestPriorityAndTag)->Unit(benchmark::kMicrosecond);

// The feature vector alone: the part of a suggestion that grows with the text.
void BM_ClassifierFeatures(benchmark::State& state) {
  const std::string body = description();
  const auto* model = wenlo::builtin_classifier();
  if (!model) {
    state.SkipWithError("the built-in classifier could not be read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(wenlo::classifier_features(*model, kTitle, body));
}
BENCHMARK(BM_ClassifierFeatures)->Unit(benchmark::kMicrosecond);

}  // namespace
