// Filing and changing tasks from the shell, acting as the local user.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

using wenlo::Result;

// Finds the user through the id kept in the settings. When there is none, a new user is made and
// its id stored, so the next call returns the same one. Commands that call this may therefore
// write to the database before their own work begins.
Result<std::string> acting_user(const wenlo::Store& store) {
  auto id = TRY(wenlo::read_setting(store, wenlo::setting::kLocalUserId));
  // A stored id whose user cannot be loaded counts as no id, and the setting is replaced below.
  if (id && load_user(store, *id)) return *id;
  wenlo::User you{wenlo::new_uuid_v4(), "", "You", std::nullopt, store.now()};
  // The user is written before the setting, so a failure between the two does not leave the
  // setting naming a user that was not saved.
  TRY(upsert_user(store, you));
  TRY(wenlo::write_setting(store, wenlo::setting::kLocalUserId, you.id));
  return you.id;
}

namespace {

// Reads one JSON value as T without converting between kinds: the text "3" is refused for an
// integer. The branch is chosen at compile time, and the last one takes each remaining T as a
// timestamp, so a field of a new type needs a branch of its own. The value is assigned only after
// its checks pass.
template <class T>
bool read_plain(const wenlo::json::Value& v, T& out, std::string& error) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return error = "expected a text", false;
    out = v.get<std::string>();
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (!v.is_number_integer()) return error = "expected an integer", false;
    out = v.get<std::int64_t>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return error = "expected true or false", false;
    out = v.get<bool>();
  } else if constexpr (std::is_same_v<T, wenlo::Priority>) {
    if (!v.is_string()) return error = "expected a priority word", false;
    auto p = wenlo::parse_priority(v.get<std::string>());
    if (!p) return error = p.error().message(), false;
    out = *p;
  } else {
    if (!v.is_string()) return error = "expected a timestamp", false;
    auto t = wenlo::parse_timestamp(v.get<std::string>());
    if (!t) return error = t.error(), false;
    out = *t;
  }
  return true;
}

// A patch member read from its JSON value; a clearable one is also cleared by null.
template <class T>
bool read_member(const wenlo::json::Value& v, std::optional<T>& out, std::string& error) {
  // Reading into a local first leaves out unset when the value is refused.
  T value{};
  if (!read_plain(v, value, error)) return false;
  out = std::move(value);
  return true;
}

// The type of the patch member selects the overload. Here null means "clear the field"; in the
// overload for std::optional it reaches read_plain, which refuses it as the wrong kind. A key left
// out of the JSON reaches neither, so its member stays as constructed.
template <class T>
bool read_member(const wenlo::json::Value& v, wenlo::json::Patch<T>& out, std::string& error) {
  if (v.is_null()) {
    out = wenlo::json::Patch<T>::cleared();
    return true;
  }
  T value{};
  if (!read_plain(v, value, error)) return false;
  out = wenlo::json::Patch<T>::set(std::move(value));
  return true;
}

// The fields by the keys of the patch field table.
Result<wenlo::IssuePatch> read_patch(std::string_view text) {
  auto value = wenlo::json::parse(text);
  if (!value) return wenlo::fail(wenlo::CoreError::serialization(value.error()));
  if (!value->is_object()) return wenlo::fail(wenlo::invalid_error("the patch must be a JSON object"));
  wenlo::IssuePatch patch;
  for (const auto& item : value->items()) {
    const std::string& key = item.key();
    const wenlo::json::Value& v = item.value();
    // Starts as a failure and is replaced only when a field of the table has this key. An empty
    // problem after the search thus means that the field was found and its value accepted.
    std::optional<std::string> problem = "unknown field " + key;
    auto read = [&](const auto& field) {
      if (field.key != key) return;
      std::string error;
      problem = read_member(v, patch.*field.member, error) ? std::nullopt : std::optional(key + ": " + error);
    };
    // The fold calls read once for each entry of the table, and entries with another key return at
    // once. The entries point to members of different types, which is why read is a generic lambda
    // and not the body of a plain loop.
    std::apply([&](const auto&... field) { (read(field), ...); }, wenlo::kIssuePatchFields);
    // The first bad member fails the whole patch, so a caller gets either all the fields or none.
    if (problem) return wenlo::fail(wenlo::invalid_error(*problem));
  }
  return patch;
}

Outcome answer(Result<wenlo::Issue> issue) {
  return Lines{wenlo::json::to_text(TRY(issue))};
}

constexpr const char* kSeedDescriptions[] = {
    "Steps to reproduce are in the linked report.",
    "Small change; should take an afternoon.",
    "Check with design before starting.",
    "",
};

}  // namespace

Outcome store_seed(const Args& args) {
  constexpr const char* kUsage = "store seed <db> [--tasks N]";
  long long count = 10;
  if (args.size() == 3 && args[1] == "--tasks") {
    char* end = nullptr;
    count = std::strtoll(args[2].c_str(), &end, 10);
    // Zero passes: it still makes the workspace and the team, but files no tasks.
    if (args[2].empty() || *end != '\0' || count < 0) return usage_error(kUsage);
  } else if (args.size() != 1) {
    return usage_error(kUsage);
  }
  auto store = TRY(wenlo::open_store_file(args[0]));
  auto user = TRY(acting_user(store));
  // The first eight characters of a UUID are random hex digits, so seeding the same file again
  // gives a workspace with another name, such as "Seed 3f2a9c01" with "seed-3f2a9c01".
  std::string suffix = wenlo::new_uuid_v4().substr(0, 8);
  auto workspace = TRY(create_workspace(store, "Seed " + suffix, "seed-" + suffix));
  auto team = TRY(create_team(store, workspace.id, "Engineering", "ENG"));

  // Started after the workspace and team exist, so that only the filing is timed; a steady clock
  // is not moved by changes to the system time.
  auto started = std::chrono::steady_clock::now();
  for (long long i = 0; i < count; ++i) {
    wenlo::NewIssue n;
    n.workspace_id = workspace.id;
    n.team_id = team.id;
    n.title = "Seeded task " + std::to_string(i + 1);
    // Cycles through the four texts: i = 5 gives index 1, and each fourth task gets the empty
    // description.
    n.description = kSeedDescriptions[i % std::size(kSeedDescriptions)];
    n.creator_id = user;
    TRY(create_issue(store, n));
  }
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  char line[96];
  std::snprintf(line, sizeof line, "filed %lld tasks in %.1f ms", count, took.count());
  // The team's id stands on a line of its own, ready to be passed to create-issue.
  return Lines{team.id, line};
}

Outcome store_create_issue(const Args& args) {
  if (args.size() != 3 && args.size() != 4)
    return usage_error("store create-issue <db> <team-id> <title> [<description>]");
  auto store = TRY(wenlo::open_store_file(args[0]));
  auto team = TRY(load_team(store, args[1]));
  auto user = TRY(acting_user(store));
  wenlo::NewIssue n;
  // The workspace comes from the loaded team, so the two cannot disagree and the caller need not
  // give it.
  n.workspace_id = team.workspace_id;
  n.team_id = team.id;
  n.title = args[2];
  if (args.size() == 4) n.description = args[3];
  n.creator_id = user;
  return answer(create_issue(store, n));
}

Outcome store_update_issue(const Args& args) {
  if (args.size() != 3) return usage_error("store update-issue <db> <issue-id> <patch-json>");
  // The patch is read before the store is opened, so a malformed one changes nothing, not even by
  // creating the local user.
  auto patch = TRY(read_patch(args[2]));
  auto store = TRY(wenlo::open_store_file(args[0]));
  auto user = TRY(acting_user(store));
  return answer(update_issue(store, args[1], user, patch));
}

}  // namespace wenlo_dev
