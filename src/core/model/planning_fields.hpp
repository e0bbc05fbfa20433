// The field tables of the planning records: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/planning.hpp"

// Ties the members of six stored planning records to their JSON keys, through compile-time tuples
// of key and member pointer. Each specialisation also carries the record's name and its database
// table, so that JSON code and the store can read the same description. planning.cpp includes
// these tables ahead of the macro lines that define the JSON forms. A specialisation has to be
// visible before anything instantiates RecordDef for that type.
template <>
struct wenlo::json::RecordDef<wenlo::Project> {
  static constexpr std::string_view name = "Project";
  static constexpr std::string_view table = "projects";
  // Optional members such as lead_id or archived_at are entered just like required ones: whether a
  // value may be missing is told by the member's std::optional type, not by the entry.
  static constexpr auto fields = std::make_tuple(
      field("id", &Project::id), field("workspaceId", &Project::workspace_id), field("name", &Project::name),
      field("description", &Project::description), field("status", &Project::status),
      field("leadId", &Project::lead_id), field("icon", &Project::icon), field("color", &Project::color),
      field("startDate", &Project::start_date), field("targetDate", &Project::target_date),
      field("position", &Project::position), field("createdAt", &Project::created_at),
      field("updatedAt", &Project::updated_at), field("archivedAt", &Project::archived_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::Milestone> {
  static constexpr std::string_view name = "Milestone";
  static constexpr std::string_view table = "milestones";
  // The tuple is written apart from the struct, so a member added to Milestone must be entered
  // here too before it is part of the table.
  static constexpr auto fields =
      std::make_tuple(field("id", &Milestone::id), field("projectId", &Milestone::project_id),
                      field("name", &Milestone::name), field("description", &Milestone::description),
                      field("targetDate", &Milestone::target_date), field("position", &Milestone::position),
                      field("createdAt", &Milestone::created_at), field("completedAt", &Milestone::completed_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::Cycle> {
  static constexpr std::string_view name = "Cycle";
  static constexpr std::string_view table = "cycles";
  // The table holds the optional name itself. The "Cycle 7" text of cycle_display_name is worked
  // out from number and never stands in for a missing name here.
  static constexpr auto fields =
      std::make_tuple(field("id", &Cycle::id), field("teamId", &Cycle::team_id), field("number", &Cycle::number),
                      field("name", &Cycle::name), field("startsAt", &Cycle::starts_at),
                      field("endsAt", &Cycle::ends_at), field("completedAt", &Cycle::completed_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::Initiative> {
  static constexpr std::string_view name = "Initiative";
  static constexpr std::string_view table = "initiatives";
  static constexpr auto fields = std::make_tuple(
      field("id", &Initiative::id), field("workspaceId", &Initiative::workspace_id), field("name", &Initiative::name),
      field("description", &Initiative::description), field("targetDate", &Initiative::target_date),
      field("position", &Initiative::position), field("createdAt", &Initiative::created_at),
      field("updatedAt", &Initiative::updated_at), field("archivedAt", &Initiative::archived_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::Template> {
  static constexpr std::string_view name = "Template";
  static constexpr std::string_view table = "templates";
  // payload is a whole IssueTemplate nested in one entry, marked with json_in, so its title,
  // priority and other fields do not appear as entries of their own. Their keys are in the
  // IssueTemplate table in planning.cpp.
  static constexpr auto fields = std::make_tuple(
      field("id", &Template::id), field("workspaceId", &Template::workspace_id), field("teamId", &Template::team_id),
      field("name", &Template::name), field("payload", &Template::payload).json_in("payload", "template"),
      field("position", &Template::position), field("createdAt", &Template::created_at),
      field("updatedAt", &Template::updated_at));
};

template <>
struct wenlo::json::RecordDef<wenlo::Recurrence> {
  static constexpr std::string_view name = "Recurrence";
  static constexpr std::string_view table = "recurrences";
  // interval goes through as it stands, with no lower bound set here. A value of 0 is therefore
  // possible in a record, and advance_by_cadence counts it as 1 when the next run is worked out.
  static constexpr auto fields =
      std::make_tuple(field("id", &Recurrence::id), field("workspaceId", &Recurrence::workspace_id),
                      field("teamId", &Recurrence::team_id), field("templateId", &Recurrence::template_id),
                      field("cadence", &Recurrence::cadence), field("interval", &Recurrence::interval),
                      field("nextRunAt", &Recurrence::next_run_at), field("lastRunAt", &Recurrence::last_run_at),
                      field("enabled", &Recurrence::enabled), field("createdAt", &Recurrence::created_at));
};
