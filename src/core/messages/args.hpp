// The records that commands take under the argument key `args`. They are
// inputs only: read from the value the front-end sent, as an object or as
// an array of the fields in order, and never written back or stored.
// Words of enumerations are held as text; the operation parses them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/patch.hpp"
#include "core/json/traits.hpp"
#include "core/model/automation.hpp"
#include "core/model/planning.hpp"  // CreateCycleArgs

namespace wenlo {

// A new automation rule of a team.
struct NewAutomationArgs {
  std::string team_id;
  std::string name;
  Trigger when;
  std::vector<Condition> conditions;
  std::vector<Action> then;
};

struct CreateIssueArgs {
  std::string workspace_id;
  std::string team_id;
  std::string title;
  std::string description;
  std::optional<std::string> state_id;
  std::optional<std::string> priority;  // a Priority word
  std::optional<std::string> assignee_id;
  std::optional<std::string> parent_id;
};

// None leaves the task's value as it is; the owner and the dates can be
// cleared (null).
struct UpdateIssueArgs {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> state_id;
  std::optional<std::string> priority;  // a Priority word
  json::Patch<std::string> assignee_id;
  std::optional<bool> archived;
  json::Patch<Timestamp> due_date;
  json::Patch<Timestamp> start_date;
};

// Moves a task into a column, after the task `after` and before the task
// `before` (task ids, not position keys).
struct MoveIssueArgs {
  std::string id;
  std::string state_id;
  std::optional<std::string> after;
  std::optional<std::string> before;
};

struct NewColumn {
  std::string team_id;
  std::string name;
  std::string kind;  // a StateKind word
  std::string color;
  std::optional<std::string> icon;
  std::optional<std::string> after;  // the column to follow; none: after the last
};

// None leaves the column's value as it is.
struct ColumnPatch {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> color;
  std::optional<std::string> icon;
  std::optional<std::string> kind;  // a StateKind word
};

struct ApplyImportArgs {
  std::string workspace_id;
  std::string team_id;
  std::string text;
  // A status exactly as the import writes it, to the id of its column.
  std::map<std::string, std::string> status_map;
};

struct CreateRecurrenceArgs {
  std::string workspace_id;
  std::string team_id;
  std::string template_id;
  std::string cadence;  // a Cadence word
  std::int64_t interval = 1;
};

// The shell's rejection of a call whose argument does not read.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message);
// The shell's rejection of a call that lacks an argument.
std::string missing_key_text(std::string_view command, std::string_view key);

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::NewAutomationArgs)
WENLO_JSON_TYPE(wenlo::CreateIssueArgs)
WENLO_JSON_TYPE(wenlo::UpdateIssueArgs)
WENLO_JSON_TYPE(wenlo::MoveIssueArgs)
WENLO_JSON_TYPE(wenlo::NewColumn)
WENLO_JSON_TYPE(wenlo::ColumnPatch)
WENLO_JSON_TYPE(wenlo::ApplyImportArgs)
WENLO_JSON_TYPE(wenlo::CreateRecurrenceArgs)
WENLO_JSON_TYPE(wenlo::CreateCycleArgs)
