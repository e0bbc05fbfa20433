// Saved views: how a workspace's or a team's tasks are laid out, grouped,
// ordered and filtered. The settings (ViewSpec) are stored as one JSON text
// and stand flattened among the view's own keys in its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

enum class Layout : std::uint8_t { List, Board, Table, Timeline, Calendar };
enum class GroupBy : std::uint8_t { None, State, Assignee, Priority, Label, Project, Cycle, Milestone, DueDate };
enum class SortBy : std::uint8_t { Manual, Priority, DueDate, Created, Updated, Title, Estimate };
enum class SortDirection : std::uint8_t { Ascending, Descending };

// The variants of Filter, one condition on tasks. The lists hold ids (or,
// for StateKind and Priority, words taken as plain text); an absent entry
// stands for "none" (no assignee, no project, ...).
namespace filter {

struct State {
  std::vector<std::string> in;
};
struct StateKind {
  std::vector<std::string> in;
};
struct Assignee {
  std::vector<std::optional<std::string>> in;
};
struct Creator {
  std::vector<std::string> in;
};
struct Priority {
  std::vector<std::string> in;
};
struct Label {
  std::vector<std::string> in;
};
struct Project {
  std::vector<std::optional<std::string>> in;
};
struct Cycle {
  std::vector<std::optional<std::string>> in;
};
struct Milestone {
  std::vector<std::optional<std::string>> in;
};
struct Team {
  std::vector<std::string> in;
};
struct Text {
  std::string query;
};
struct DueBefore {
  Timestamp date;
};
struct DueAfter {
  Timestamp date;
};
struct HasParent {
  bool value = false;
};
struct Archived {
  bool value = false;
};

}  // namespace filter

using Filter = std::variant<filter::State, filter::StateKind, filter::Assignee, filter::Creator, filter::Priority,
                            filter::Label, filter::Project, filter::Cycle, filter::Milestone, filter::Team,
                            filter::Text, filter::DueBefore, filter::DueAfter, filter::HasParent, filter::Archived>;

// Every key is required: nothing is defaulted.
struct ViewSpec {
  Layout layout = Layout::List;
  GroupBy group_by = GroupBy::None;
  SortBy sort_by = SortBy::Manual;
  SortDirection sort_direction = SortDirection::Ascending;
  std::vector<Filter> filters;
  bool show_empty_groups = false;
};

// Built only from a store row; there is no reader.
struct View {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> team_id;
  std::string owner_id;
  std::string name;
  std::optional<std::string> description;
  ViewSpec spec;
  bool shared = false;
  std::string position;
  Timestamp created_at;
  Timestamp updated_at;
};

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::Layout, "Layout", "list", "board", "table", "timeline", "calendar")
WENLO_JSON_ENUM(wenlo::GroupBy, "GroupBy", "none", "state", "assignee", "priority", "label", "project", "cycle",
                "milestone", "dueDate")
WENLO_JSON_ENUM(wenlo::SortBy, "SortBy", "manual", "priority", "dueDate", "created", "updated", "title", "estimate")
WENLO_JSON_ENUM(wenlo::SortDirection, "SortDirection", "ascending", "descending")
WENLO_JSON_TYPE(wenlo::Filter)
WENLO_JSON_TYPE(wenlo::ViewSpec)
WENLO_JSON_TYPE(wenlo::View)
