/*
 * Routes the store subcommands. Those handled here receive all of args, so the database path is
 * args[1]; the rest receive args without the subcommand word, so for them it is args[0].
 */
#include <cstdlib>
#include <string>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"
#include "core/replica/queue.hpp"
#include "core/replica/journal.hpp"
#include "wenlo_dev/commands.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kStoreUsage =
    "store open <db> | setting <db> <key> [<value>] | pending <db> <workspace-id> <limit> | seed <db> [--tasks N] | "
    "create-issue <db> <team-id> <title> [<description>] | update-issue <db> <issue-id> <patch-json> | "
    "sweep <db> [--now <timestamp>] | import <db> <team-id> <preview-json-file>";

Outcome open_file(const std::string& path) {
  auto store = TRY(wenlo::open_store_file(path));
  // The connection is reached through the lock, which therefore has to stay in scope until the
  // query is done.
  auto lock = TRY(store.lock());
  auto v = TRY(lock.conn().query_integer("PRAGMA user_version"));
  return Lines{std::to_string(v)};
}

// Four words write the setting and echo the given value; three words read it.
Outcome setting(const Args& args) {
  auto store = TRY(wenlo::open_store_file(args[1]));
  if (args.size() == 4) {
    TRY(wenlo::write_setting(store, args[2], args[3]));
    return Lines{args[3]};
  }
  auto value = TRY(wenlo::read_setting(store, args[2]));
  // A missing setting is a failure, which keeps it apart from one that holds an empty text.
  if (!value) return fail_with("no setting " + args[2]);
  return Lines{*value};
}

Outcome pending(const Args& args) {
  char* end = nullptr;
  long long limit = std::strtoll(args[3].c_str(), &end, 10);
  // An empty text also leaves *end at the null byte, so it needs its own test. This runs before
  // the file is opened, so a bad limit touches no database.
  if (args[3].empty() || *end != '\0' || limit < 0) return usage_error(kStoreUsage);
  auto store = TRY(wenlo::open_store_file(args[1]));
  auto ops = TRY(wenlo::pending_sync_ops(store, args[2], limit));
  return Lines{wenlo::json::to_text(ops)};
}

}  // namespace

Outcome run_store(const Args& args) {
  if (args.size() == 2 && args[0] == "open") return open_file(args[1]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "setting") return setting(args);
  if (args.size() == 4 && args[0] == "pending") return pending(args);
  // The tests above check the size before reading args[0]; from here on one word must exist, also
  // for args.begin() + 1.
  if (args.empty()) return usage_error(kStoreUsage);
  const Args rest(args.begin() + 1, args.end());
  if (args[0] == "seed") return store_seed(rest);
  if (args[0] == "create-issue") return store_create_issue(rest);
  if (args[0] == "update-issue") return store_update_issue(rest);
  if (args[0] == "sweep") return store_sweep(rest);
  if (args[0] == "import") return store_import(rest);
  return usage_error(kStoreUsage);
}

}  // namespace wenlo_dev
