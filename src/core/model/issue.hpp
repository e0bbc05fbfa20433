// A task and what hangs on it: its tags, comments, attached files and the
// time logged on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

struct Issue {
  std::string id;
  std::string workspace_id;
  std::string team_id;
  std::int64_t number = 0;  // within the team, never reused
  std::string title;
  std::string description;  // plain text; the rich document stays in the row
  std::string state_id;
  Priority priority = Priority::None;
  std::optional<std::int64_t> estimate;
  std::optional<std::string> assignee_id;
  std::string creator_id;
  std::optional<std::string> parent_id;
  std::optional<std::string> project_id;
  std::optional<std::string> cycle_id;
  std::optional<std::string> milestone_id;
  std::optional<Timestamp> start_date;
  std::optional<Timestamp> due_date;
  std::string position;
  Timestamp created_at;
  Timestamp updated_at;
  std::optional<Timestamp> completed_at;  // set while in a completed or canceled column
  std::optional<Timestamp> archived_at;
  std::string via = "app";  // "app" or "assistant"
};

// A tag of a workspace.
struct Label {
  std::string id;
  std::string workspace_id;
  std::string name;
  std::string color;
  std::optional<std::string> description;
};

struct Comment {
  std::string id;
  std::string issue_id;
  std::string author_id;
  std::string body;  // as written, markup included
  std::optional<std::string> parent_id;
  Timestamp created_at;
  Timestamp updated_at;
  std::optional<Timestamp> deleted_at;  // a tombstone keeps its replies' parent
  std::string via = "app";
};

// A file attached to a task or to a project (exactly one of the two ids).
struct Attachment {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> project_id;
  std::optional<std::string> issue_id;
  std::string name;
  std::string mime;
  std::uint64_t size = 0;
  std::string created_at;  // the stored text, passed through unparsed
};

struct TimeEntry {
  std::string id;
  std::string issue_id;
  std::string user_id;
  Timestamp started_at;
  std::optional<Timestamp> ended_at;  // absent while the timer runs
  std::string note;
};

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::Issue)
WENLO_JSON_TYPE(wenlo::Label)
WENLO_JSON_TYPE(wenlo::Comment)
WENLO_JSON_TYPE(wenlo::Attachment)
WENLO_JSON_TYPE(wenlo::TimeEntry)
