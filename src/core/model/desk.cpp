/*
 * Gives the import preview and the note attachment their JSON forms, each from a table of keys and
 * members followed by the macro that defines the code. These records name no database table,
 * unlike stored ones such as Issue, so the lists serve the JSON side alone. An ImportPreview holds
 * lists of ImportRow and SkippedRow, whose own tables come before it.
 */
#include "core/model/desk.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using json::field;

template <>
struct wenlo::json::RecordDef<ImportRow> {
  static constexpr std::string_view name = "ImportRow";
  // dueDate goes out as the text of the cell, while priority is already one of the Priority
  // values.
  static constexpr auto fields = std::make_tuple(
      field("title", &ImportRow::title), field("description", &ImportRow::description),
      field("status", &ImportRow::status), field("priority", &ImportRow::priority),
      field("assignee", &ImportRow::assignee), field("labels", &ImportRow::labels),
      field("dueDate", &ImportRow::due_date), field("estimate", &ImportRow::estimate), field("row", &ImportRow::row));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ImportRow)

template <>
struct wenlo::json::RecordDef<SkippedRow> {
  static constexpr std::string_view name = "SkippedRow";
  static constexpr auto fields = std::make_tuple(field("row", &SkippedRow::row), field("reason", &SkippedRow::reason));
};
WENLO_JSON_DEFINE_RECORD(wenlo::SkippedRow)

template <>
struct wenlo::json::RecordDef<ImportPreview> {
  static constexpr std::string_view name = "ImportPreview";
  // The entries of tasks and skipped both have row numbers, so a skipped row can be placed among
  // the tasks.
  static constexpr auto fields = std::make_tuple(
      field("source", &ImportPreview::source), field("tasks", &ImportPreview::tasks),
      field("skipped", &ImportPreview::skipped), field("statuses", &ImportPreview::statuses),
      field("labels", &ImportPreview::labels), field("people", &ImportPreview::people),
      field("ignoredColumns", &ImportPreview::ignored_columns));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ImportPreview)

template <>
struct wenlo::json::RecordDef<NoteAttachment> {
  static constexpr std::string_view name = "NoteAttachment";
  static constexpr auto fields = std::make_tuple(
      field("id", &NoteAttachment::id), field("issueId", &NoteAttachment::issue_id), field("path", &NoteAttachment::path),
      field("title", &NoteAttachment::title), field("attachedAt", &NoteAttachment::attached_at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::NoteAttachment)
