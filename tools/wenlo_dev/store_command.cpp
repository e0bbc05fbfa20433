#include <cstdlib>
#include <string>

#include "core/json/text.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"
#include "core/store/sync_queue.hpp"
#include "core/sync/journal.hpp"
#include "wenlo_dev/commands.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kStoreUsage =
    "store open <db> | setting <db> <key> [<value>] | pending <db> <workspace-id> <limit> | seed <db> [--tasks N] | "
    "create-issue <db> <team-id> <title> [<description>] | update-issue <db> <issue-id> <patch-json> | "
    "sweep <db> [--now <timestamp>] | import <db> <team-id> <preview-json-file>";

int open_file(const std::string& path) {
  auto store = wenlo::open_store_file(path);
  if (!store) return fail_with(store.error().display());
  auto lock = store->lock();
  if (!lock) return fail_with(lock.error().display());
  auto v = lock->conn().query_integer("PRAGMA user_version");
  if (!v) return fail_with(v.error().display());
  print_line(std::to_string(*v));
  return 0;
}

int setting(const Args& args) {
  auto store = wenlo::open_store_file(args[1]);
  if (!store) return fail_with(store.error().display());
  if (args.size() == 4) {
    if (auto s = wenlo::write_setting(*store, args[2], args[3]); !s) return fail_with(s.error().display());
    print_line(args[3]);
    return 0;
  }
  auto value = wenlo::read_setting(*store, args[2]);
  if (!value) return fail_with(value.error().display());
  if (!*value) return fail_with("no setting " + args[2]);
  print_line(**value);
  return 0;
}

int pending(const Args& args) {
  char* end = nullptr;
  long long limit = std::strtoll(args[3].c_str(), &end, 10);
  if (args[3].empty() || *end != '\0' || limit < 0) return usage_error(kStoreUsage);
  auto store = wenlo::open_store_file(args[1]);
  if (!store) return fail_with(store.error().display());
  auto ops = wenlo::pending_sync_ops(*store, args[2], limit);
  if (!ops) return fail_with(ops.error().display());
  print_line(wenlo::json::to_text(*ops));
  return 0;
}

}  // namespace

int run_store(const Args& args) {
  if (args.size() == 2 && args[0] == "open") return open_file(args[1]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "setting") return setting(args);
  if (args.size() == 4 && args[0] == "pending") return pending(args);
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
