// A task's time: its entries, their totals and whether the acting user's
// timer runs on it. Every action answers the whole picture afresh.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

Result<IssueTime> task_time(OpsContext& ctx, std::string_view issue_id);
// Starts the acting user's timer here (moving it from another task), or
// stops it when it already runs here.
Result<IssueTime> toggle_task_timer(OpsContext& ctx, std::string_view issue_id);
Result<IssueTime> log_task_time(OpsContext& ctx, std::string_view issue_id, std::int64_t minutes,
                                std::string_view note);
// Only an entry of this task is deleted.
Result<IssueTime> delete_task_time_entry(OpsContext& ctx, std::string_view entry_id, std::string_view issue_id);

// Each entry's whole minutes to its end (or to `now` while running), never
// below zero; per person the most minutes first, then by user id.
TimeTotal time_totals(const std::vector<TimeEntry>& entries, Timestamp now);
Result<IssueTime> load_issue_time(const Store& store, std::string_view issue_id, std::string_view user_id,
                                  Timestamp now);

}  // namespace wenlo
