// Filing and changing tasks from the shell, acting as the local user.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/base/clock.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/store/issue_changes.hpp"
#include "core/store/settings.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

using wenlo::Result;

Result<std::string> acting_user(const wenlo::Store& store) {
  auto id = wenlo::read_setting(store, wenlo::setting::kLocalUserId);
  if (!id) return wenlo::fail(id.error());
  if (*id && store.load_user(**id)) return **id;
  wenlo::User you{wenlo::new_uuid_v4(), "", "You", std::nullopt, store.now()};
  if (auto s = store.upsert_user(you); !s) return wenlo::fail(s.error());
  if (auto s = wenlo::write_setting(store, wenlo::setting::kLocalUserId, you.id); !s) return wenlo::fail(s.error());
  return you.id;
}

namespace {

// A patch field read from its JSON value; false with a message when it cannot be.
using FieldReader = std::function<bool(const wenlo::json::Value&, wenlo::IssuePatch&, std::string&)>;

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

template <class T>
FieldReader settable(std::optional<T> wenlo::IssuePatch::*member) {
  return [member](const wenlo::json::Value& v, wenlo::IssuePatch& p, std::string& error) {
    T value{};
    if (!read_plain(v, value, error)) return false;
    p.*member = std::move(value);
    return true;
  };
}

// null clears the field.
template <class T>
FieldReader clearable(wenlo::json::Patch<T> wenlo::IssuePatch::*member) {
  return [member](const wenlo::json::Value& v, wenlo::IssuePatch& p, std::string& error) {
    if (v.is_null()) {
      p.*member = wenlo::json::Patch<T>::cleared();
      return true;
    }
    T value{};
    if (!read_plain(v, value, error)) return false;
    p.*member = wenlo::json::Patch<T>::set(std::move(value));
    return true;
  };
}

struct PatchField {
  const char* key;
  FieldReader read;
};

const PatchField kPatchFields[] = {
    {"title", settable(&wenlo::IssuePatch::title)},
    {"description", settable(&wenlo::IssuePatch::description)},
    {"stateId", settable(&wenlo::IssuePatch::state_id)},
    {"priority", settable(&wenlo::IssuePatch::priority)},
    {"assigneeId", clearable(&wenlo::IssuePatch::assignee_id)},
    {"parentId", clearable(&wenlo::IssuePatch::parent_id)},
    {"projectId", clearable(&wenlo::IssuePatch::project_id)},
    {"estimate", clearable(&wenlo::IssuePatch::estimate)},
    {"startDate", clearable(&wenlo::IssuePatch::start_date)},
    {"dueDate", clearable(&wenlo::IssuePatch::due_date)},
    {"archived", settable(&wenlo::IssuePatch::archived)},
};

Result<wenlo::IssuePatch> read_patch(std::string_view text) {
  auto value = wenlo::json::parse(text);
  if (!value) return wenlo::fail(wenlo::CoreError::serialization(value.error()));
  if (!value->is_object()) return wenlo::fail(wenlo::invalid_error("the patch must be a JSON object"));
  wenlo::IssuePatch patch;
  for (const auto& [key, v] : value->items()) {
    auto field = std::find_if(std::begin(kPatchFields), std::end(kPatchFields),
                              [&](const PatchField& f) { return key == f.key; });
    if (field == std::end(kPatchFields)) return wenlo::fail(wenlo::invalid_error("unknown field " + key));
    std::string error;
    if (!field->read(v, patch, error)) return wenlo::fail(wenlo::invalid_error(key + ": " + error));
  }
  return patch;
}

int answer(const Result<wenlo::Issue>& issue) {
  if (!issue) return fail_with(issue.error().display());
  print_line(wenlo::json::to_text(*issue));
  return 0;
}

constexpr const char* kSeedDescriptions[] = {
    "Steps to reproduce are in the linked report.",
    "Small change; should take an afternoon.",
    "Check with design before starting.",
    "",
};

}  // namespace

int store_seed(const Args& args) {
  constexpr const char* kUsage = "store seed <db> [--tasks N]";
  long long count = 10;
  if (args.size() == 3 && args[1] == "--tasks") {
    char* end = nullptr;
    count = std::strtoll(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != '\0' || count < 0) return usage_error(kUsage);
  } else if (args.size() != 1) {
    return usage_error(kUsage);
  }
  auto store = wenlo::open_store_file(args[0]);
  if (!store) return fail_with(store.error().display());
  auto user = acting_user(*store);
  if (!user) return fail_with(user.error().display());
  std::string suffix = wenlo::new_uuid_v4().substr(0, 8);
  auto workspace = store->create_workspace("Seed " + suffix, "seed-" + suffix);
  if (!workspace) return fail_with(workspace.error().display());
  auto team = store->create_team(workspace->id, "Engineering", "ENG");
  if (!team) return fail_with(team.error().display());

  auto started = std::chrono::steady_clock::now();
  for (long long i = 0; i < count; ++i) {
    wenlo::NewIssue n;
    n.workspace_id = workspace->id;
    n.team_id = team->id;
    n.title = "Seeded task " + std::to_string(i + 1);
    n.description = kSeedDescriptions[i % std::size(kSeedDescriptions)];
    n.creator_id = *user;
    if (auto issue = store->create_issue(n); !issue) return fail_with(issue.error().display());
  }
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  print_line(team->id);
  char line[96];
  std::snprintf(line, sizeof line, "filed %lld tasks in %.1f ms", count, took.count());
  print_line(line);
  return 0;
}

int store_create_issue(const Args& args) {
  if (args.size() != 3 && args.size() != 4)
    return usage_error("store create-issue <db> <team-id> <title> [<description>]");
  auto store = wenlo::open_store_file(args[0]);
  if (!store) return fail_with(store.error().display());
  auto team = store->load_team(args[1]);
  if (!team) return fail_with(team.error().display());
  auto user = acting_user(*store);
  if (!user) return fail_with(user.error().display());
  wenlo::NewIssue n;
  n.workspace_id = team->workspace_id;
  n.team_id = team->id;
  n.title = args[2];
  if (args.size() == 4) n.description = args[3];
  n.creator_id = *user;
  return answer(store->create_issue(n));
}

int store_update_issue(const Args& args) {
  if (args.size() != 3) return usage_error("store update-issue <db> <issue-id> <patch-json>");
  auto patch = read_patch(args[2]);
  if (!patch) return fail_with(patch.error().display());
  auto store = wenlo::open_store_file(args[0]);
  if (!store) return fail_with(store.error().display());
  auto user = acting_user(*store);
  if (!user) return fail_with(user.error().display());
  return answer(store->update_issue(args[1], *user, *patch));
}

}  // namespace wenlo_dev
