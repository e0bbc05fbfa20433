/*
 * Lists the entity records and enums that `json read` and `read-value` accept by name. Each row
 * joins a name to the two functions json_type makes for its C++ type, and find_type in
 * json_command.cpp searches the rows. The name is what a caller types, so renaming a row changes
 * the command line.
 */
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/sticky.hpp"
#include "core/model/workspace.hpp"
#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

std::span<const JsonType> entity_json_types() {
  // Static, because the span returned only views the array; a plain local would be gone when the
  // caller reads it. The span takes its length from the array, so a new row needs no count
  // changed.
  static const JsonType types[] = {
      json_type<wenlo::StateKind>("StateKind"),
      json_type<wenlo::Priority>("Priority"),
      json_type<wenlo::ProjectStatus>("ProjectStatus"),
      json_type<wenlo::RelationKind>("RelationKind"),
      json_type<wenlo::StickyKind>("StickyKind"),
      json_type<wenlo::Cadence>("Cadence"),
      json_type<wenlo::Workspace>("Workspace"),
      json_type<wenlo::User>("User"),
      json_type<wenlo::Team>("Team"),
      json_type<wenlo::TeamMember>("TeamMember"),
      json_type<wenlo::WorkflowState>("WorkflowState"),
      json_type<wenlo::Issue>("Issue"),
      json_type<wenlo::Label>("Label"),
      json_type<wenlo::Comment>("Comment"),
      json_type<wenlo::Attachment>("Attachment"),
      json_type<wenlo::TimeEntry>("TimeEntry"),
      json_type<wenlo::Project>("Project"),
      json_type<wenlo::Milestone>("Milestone"),
      json_type<wenlo::Cycle>("Cycle"),
      json_type<wenlo::Initiative>("Initiative"),
      json_type<wenlo::Template>("Template"),
      json_type<wenlo::IssueTemplate>("IssueTemplate"),
      json_type<wenlo::Recurrence>("Recurrence"),
      json_type<wenlo::Sticky>("Sticky"),
      json_type<wenlo::StickyGeometry>("StickyGeometry"),
      json_type<wenlo::NoteImage>("NoteImage"),
      json_type<wenlo::StickyTheme>("StickyTheme"),
  };
  return types;
}

}  // namespace wenlo_dev
