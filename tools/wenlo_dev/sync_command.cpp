// The sync journal from the shell: a workspace's snapshot, a pull from a
// file, and an exchange between two databases standing in for the service.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/model/sync.hpp"
#include "core/records/first_run.hpp"
#include "core/store/store.hpp"
#include "core/replica/exchange.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/snapshot.hpp"
#include "core/util/random.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kSyncUsage =
    "sync link <db> <workspace-id> | export <db> <workspace-id> | pull <db> <ops-json-file> | exchange <db-a> <db-b> | "
    "digest <db> <workspace-id>";

std::string apply_counts(const wenlo::ApplyState& state) {
  return "changed " + std::to_string(state.changed.size()) + ", waiting " + std::to_string(state.waiting.size()) +
         ", dropped " + std::to_string(state.dropped) + ", refused " + std::to_string(state.refused);
}

// What linking leaves on a file: the workspace and the local user, with the
// user's row journalled; answers the user's id.
Outcome sync_link(const Args& args) {
  auto store = TRY(wenlo::open_store_file(args[1]));
  // An account's user has an address; replicas' users must not clash on it.
  wenlo::User fresh;
  fresh.id = wenlo::new_uuid_v4();
  fresh.email = fresh.id + "@wenlo.invalid";
  fresh.display_name = "You";
  fresh.created_at = wenlo::current_time();
  auto user = TRY(wenlo::claim_local_user(store, fresh));
  TRY(wenlo::claim_workspace_by_id(store, user.id, args[2], "Shared"));
  TRY(wenlo::journal_linked_user(store, args[2], user.id));
  return Lines{user.id};
}

Outcome sync_export(const Args& args) {
  auto store = TRY(wenlo::open_store_file(args[1]));
  auto written = TRY(wenlo::export_workspace_snapshot(store, args[2]));
  return Lines{std::to_string(written)};
}

Outcome sync_pull(const Args& args) {
  std::ifstream in(args[2], std::ios::binary);
  if (!in) return fail_with(args[2] + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  auto ops = wenlo::json::from_text<std::vector<wenlo::SyncOp>>(text.str());
  if (!ops) return fail_with(args[2] + ": " + ops.error().text());
  auto store = TRY(wenlo::open_store_file(args[1]));
  auto state = TRY(wenlo::apply_pulled_ops(store, *ops));
  return Lines{apply_counts(state)};
}

Outcome sync_exchange(const Args& args) {
  auto a = TRY(wenlo::open_store_file(args[1]));
  auto b = TRY(wenlo::open_store_file(args[2]));
  auto into_b = TRY(wenlo::push_into(a, b));
  auto into_a = TRY(wenlo::push_into(b, a));
  return Lines{"a to b: " + apply_counts(into_b), "b to a: " + apply_counts(into_a)};
}

// One line to compare two databases by: the hash and the number of rows.
Outcome sync_digest(const Args& args) {
  auto store = TRY(wenlo::open_store_file(args[1]));
  auto digest = TRY(wenlo::workspace_digest(store, args[2]));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.hash));
  return Lines{std::string(hex) + " " + std::to_string(digest.rows)};
}

}  // namespace

Outcome run_sync(const Args& args) {
  if (args.size() == 3 && args[0] == "link") return sync_link(args);
  if (args.size() == 3 && args[0] == "export") return sync_export(args);
  if (args.size() == 3 && args[0] == "pull") return sync_pull(args);
  if (args.size() == 3 && args[0] == "exchange") return sync_exchange(args);
  if (args.size() == 3 && args[0] == "digest") return sync_digest(args);
  return usage_error(kSyncUsage);
}

}  // namespace wenlo_dev
