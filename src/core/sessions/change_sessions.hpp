// Recent task changes grouped into sessions, and what putting one back
// writes. Pure: the store reads the activities and writes the undo.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/messages/results_planning.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_changes.hpp"

namespace wenlo {

// The longest quiet gap between two neighbouring changes of one session.
inline constexpr std::int64_t kSessionGapSeconds = 120;

// The patch that restores the value before the change, with one field set;
// none for kinds that cannot be put back (and a column move whose earlier
// column was not recorded).
std::optional<IssuePatch> activity_undo_value(const ActivityKind& kind);

// `activities` newest first; the sessions come newest first. A change joins
// only the session opened last, so other actors' changes in between split it.
std::vector<ChangeSession> change_sessions(std::span<const Activity> activities);

// Whether the task's field still holds what the change wrote, so putting the
// earlier value back wipes no later edit. `column_name` is the name of the
// task's current column (moves record the column entered by name).
bool still_holds_written_value(const ActivityKind& kind, const Issue& task, std::string_view column_name);

// Whether a run of changes of one field, `oldest` to `newest`, left the field
// other than it found it: a change and its put-back net nothing.
bool run_changes_the_field(const ActivityKind& oldest, const ActivityKind& newest);

}  // namespace wenlo
