/*
 * Describes how the JSON arguments of commands map onto C++ structs, and words two errors about
 * such arguments. Each RecordDef pairs JSON keys with struct members, using `field_default` where
 * the value may be missing and `field` elsewhere. The order of the entries is also the element
 * order of the array form, so moving one changes what positional input means while the object form
 * reads as before.
 */
#include "core/messages/args.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using json::field;
using json::field_default;

// `conditions` may be missing, but `then` after it may not, so the array
// form still needs all five elements.
template <>
struct wenlo::json::RecordDef<NewAutomationArgs> {
  static constexpr std::string_view name = "NewAutomationArgs";
  static constexpr auto fields = std::make_tuple(
      field("teamId", &NewAutomationArgs::team_id), field("name", &NewAutomationArgs::name),
      field("when", &NewAutomationArgs::when), field_default("conditions", &NewAutomationArgs::conditions),
      field("then", &NewAutomationArgs::then));
};
WENLO_JSON_DEFINE_RECORD(wenlo::NewAutomationArgs)

template <>
struct wenlo::json::RecordDef<CreateIssueArgs> {
  static constexpr std::string_view name = "CreateIssueArgs";
  // The fields after `title` may all be missing, so an array of three elements reads too. A
  // shorter array can only drop fields from the end: one that gives `priority` must also hold
  // elements for `description` and `stateId`.
  static constexpr auto fields = std::make_tuple(
      field("workspaceId", &CreateIssueArgs::workspace_id), field("teamId", &CreateIssueArgs::team_id),
      field("title", &CreateIssueArgs::title), field_default("description", &CreateIssueArgs::description),
      field_default("stateId", &CreateIssueArgs::state_id), field_default("priority", &CreateIssueArgs::priority),
      field_default("assigneeId", &CreateIssueArgs::assignee_id),
      field_default("parentId", &CreateIssueArgs::parent_id));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreateIssueArgs)

// Every field but `id` may be missing, also at the end of the array form
// (the dates came later: an array of seven still reads); a missing
// `assigneeId` or date leaves it, a null clears it.
template <>
struct wenlo::json::RecordDef<UpdateIssueArgs> {
  static constexpr std::string_view name = "UpdateIssueArgs";
  // A new field belongs at the end. `dueDate` is the eighth element, and an entry put before it
  // would make arrays of eight or nine elements set the wrong members.
  static constexpr auto fields = std::make_tuple(
      field("id", &UpdateIssueArgs::id), field_default("title", &UpdateIssueArgs::title),
      field_default("description", &UpdateIssueArgs::description), field_default("stateId", &UpdateIssueArgs::state_id),
      field_default("priority", &UpdateIssueArgs::priority), field_default("assigneeId", &UpdateIssueArgs::assignee_id),
      field_default("archived", &UpdateIssueArgs::archived), field_default("dueDate", &UpdateIssueArgs::due_date),
      field_default("startDate", &UpdateIssueArgs::start_date));
};
WENLO_JSON_DEFINE_RECORD(wenlo::UpdateIssueArgs)

template <>
struct wenlo::json::RecordDef<MoveIssueArgs> {
  static constexpr std::string_view name = "MoveIssueArgs";
  // In the array form the third element is `after`, so `before` can't be given by position without
  // an element for `after` ahead of it.
  static constexpr auto fields =
      std::make_tuple(field("id", &MoveIssueArgs::id), field("stateId", &MoveIssueArgs::state_id),
                      field_default("after", &MoveIssueArgs::after), field_default("before", &MoveIssueArgs::before));
};
WENLO_JSON_DEFINE_RECORD(wenlo::MoveIssueArgs)

// The array form needs every element, null standing for none.
template <>
struct wenlo::json::RecordDef<NewColumn> {
  static constexpr std::string_view name = "NewColumn";
  static constexpr auto fields = std::make_tuple(field("teamId", &NewColumn::team_id), field("name", &NewColumn::name),
                                                 field("kind", &NewColumn::kind), field("color", &NewColumn::color),
                                                 field("icon", &NewColumn::icon), field("after", &NewColumn::after));
};
WENLO_JSON_DEFINE_RECORD(wenlo::NewColumn)

template <>
struct wenlo::json::RecordDef<ColumnPatch> {
  static constexpr std::string_view name = "ColumnPatch";
  // The order differs from NewColumn: `kind` comes last here but ahead of `color` there, so the
  // two array forms are not interchangeable even in the part they share.
  static constexpr auto fields =
      std::make_tuple(field("id", &ColumnPatch::id), field("name", &ColumnPatch::name),
                      field("color", &ColumnPatch::color), field("icon", &ColumnPatch::icon),
                      field("kind", &ColumnPatch::kind));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ColumnPatch)

template <>
struct wenlo::json::RecordDef<ApplyImportArgs> {
  static constexpr std::string_view name = "ApplyImportArgs";
  // Only `statusMap` may be missing, and as it is last, an array of three elements reads without
  // it.
  static constexpr auto fields =
      std::make_tuple(field("workspaceId", &ApplyImportArgs::workspace_id), field("teamId", &ApplyImportArgs::team_id),
                      field("text", &ApplyImportArgs::text), field_default("statusMap", &ApplyImportArgs::status_map));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ApplyImportArgs)

static std::int64_t every_one() { return 1; }

// A missing `interval` is filled by calling every_one, so it reads as 1. It is the last entry, so
// an array of four elements gets the same 1.
template <>
struct wenlo::json::RecordDef<CreateRecurrenceArgs> {
  static constexpr std::string_view name = "CreateRecurrenceArgs";
  static constexpr auto fields = std::make_tuple(
      field("workspaceId", &CreateRecurrenceArgs::workspace_id), field("teamId", &CreateRecurrenceArgs::team_id),
      field("templateId", &CreateRecurrenceArgs::template_id), field("cadence", &CreateRecurrenceArgs::cadence),
      field_default("interval", &CreateRecurrenceArgs::interval, &every_one));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreateRecurrenceArgs)

template <>
struct wenlo::json::RecordDef<CreateCycleArgs> {
  static constexpr std::string_view name = "CreateCycleArgs";
  // `name` may be missing from the object form, but the two required dates follow it, so the array
  // form needs all four elements.
  static constexpr auto fields =
      std::make_tuple(field("teamId", &CreateCycleArgs::team_id), field_default("name", &CreateCycleArgs::name),
                      field("startsAt", &CreateCycleArgs::starts_at), field("endsAt", &CreateCycleArgs::ends_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreateCycleArgs)

namespace wenlo {

// The key comes before the command here, while missing_key_text takes them the other way round;
// both are string views, so the compiler won't notice a swap. Key `id`, command `move` and message
// `bad` give "invalid args `id` for command `move`: bad".
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += message;
  return text;
}

// Command `move` and key `id` give "command move missing required key id", with no quotes around
// either name.
std::string missing_key_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " missing required key ";
  text += key;
  return text;
}

}  // namespace wenlo
