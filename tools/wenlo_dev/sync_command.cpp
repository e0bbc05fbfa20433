// The sync journal from the shell: a workspace's snapshot, a pull from a
// file, and an exchange between two databases standing in for the service.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "core/model/sync.hpp"
#include "core/store/store.hpp"
#include "core/store/sync_exchange.hpp"
#include "core/store/sync_pull.hpp"
#include "core/store/sync_snapshot.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kSyncUsage = "sync export <db> <workspace-id> | pull <db> <ops-json-file> | exchange <db-a> <db-b>";

std::string apply_counts(const wenlo::ApplyState& state) {
  return "changed " + std::to_string(state.changed.size()) + ", waiting " + std::to_string(state.waiting.size()) +
         ", dropped " + std::to_string(state.dropped);
}

int sync_export(const Args& args) {
  auto store = wenlo::open_store_file(args[1]);
  if (!store) return fail_with(store.error().display());
  auto written = wenlo::export_workspace_snapshot(*store, args[2]);
  if (!written) return fail_with(written.error().display());
  print_line(std::to_string(*written));
  return 0;
}

int sync_pull(const Args& args) {
  std::ifstream in(args[2], std::ios::binary);
  if (!in) return fail_with(args[2] + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  auto ops = wenlo::json::from_text<std::vector<wenlo::SyncOp>>(text.str());
  if (!ops) return fail_with(args[2] + ": " + ops.error().text());
  auto store = wenlo::open_store_file(args[1]);
  if (!store) return fail_with(store.error().display());
  auto state = wenlo::apply_pulled_ops(*store, *ops);
  if (!state) return fail_with(state.error().display());
  print_line(apply_counts(*state));
  return 0;
}

int sync_exchange(const Args& args) {
  auto a = wenlo::open_store_file(args[1]);
  if (!a) return fail_with(a.error().display());
  auto b = wenlo::open_store_file(args[2]);
  if (!b) return fail_with(b.error().display());
  auto into_b = wenlo::push_into(*a, *b);
  if (!into_b) return fail_with(into_b.error().display());
  auto into_a = wenlo::push_into(*b, *a);
  if (!into_a) return fail_with(into_a.error().display());
  print_line("a to b: " + apply_counts(*into_b));
  print_line("b to a: " + apply_counts(*into_a));
  return 0;
}

}  // namespace

int run_sync(const Args& args) {
  if (args.size() == 3 && args[0] == "export") return sync_export(args);
  if (args.size() == 3 && args[0] == "pull") return sync_pull(args);
  if (args.size() == 3 && args[0] == "exchange") return sync_exchange(args);
  return usage_error(kSyncUsage);
}

}  // namespace wenlo_dev
