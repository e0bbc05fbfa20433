// What the recurrence sweep answers for each task it filed.
#pragma once

#include <cstdint>
#include <string>

#include <string_view>
#include <vector>
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

class Store;

struct RecurrenceRun {
  std::string recurrence_id;
  std::string issue_id;   // the task filed
  Timestamp next_run_at;  // the time the recurrence now waits for
};

// Operations on the store handle, each taking its lock itself.
// The interval is at least 1, and one step from the first run must be a date we can keep.
Result<Recurrence> create_recurrence(const Store& store, std::string_view workspace_id, std::string_view team_id,
                                     std::string_view template_id, Cadence cadence, std::int64_t interval,
                                     Timestamp first_run);
// Answers the row as stored afterwards; no journal entry when nothing changed.
Result<Recurrence> set_recurrence_enabled(const Store& store, std::string_view id, bool enabled);
Status delete_recurrence(const Store& store, std::string_view id);
// By next run.
Result<std::vector<Recurrence>> load_recurrences(const Store& store, std::string_view workspace_id);
// Files one task for each enabled recurrence due by `now`, moving its
// schedule past `now` in the task's own transaction; a recurrence whose
// filing fails is switched off and the sweep goes on.
Result<std::vector<RecurrenceRun>> run_due_recurrences(const Store& store, Timestamp now, const User& actor);

}  // namespace wenlo
