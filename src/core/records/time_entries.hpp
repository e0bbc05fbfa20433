// Time spent on tasks: timers and logged spans.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"

namespace wenlo {

class Store;

// Stops the user's running timer first, in the same transaction.
Result<TimeEntry> start_timer(const Store& store, std::string_view issue_id, std::string_view user_id);
// None when no timer ran; a timer left running too long ends at its cap.
Result<std::optional<TimeEntry>> stop_timer(const Store& store, std::string_view user_id);
// A finished span of 1 to 1,440 minutes ending now.
Result<TimeEntry> log_time(const Store& store, std::string_view issue_id, std::string_view user_id,
                           std::int64_t minutes, std::string_view note);
Result<std::optional<TimeEntry>> load_running_timer(const Store& store, std::string_view user_id);
// Newest start first, then by id.
Result<std::vector<TimeEntry>> load_issue_time_entries(const Store& store, std::string_view issue_id);
// Only an entry of that task: another task's entry, or one not stored,
// is left alone and is no error.
Status delete_time_entry(const Store& store, std::string_view id, std::string_view issue_id);

}  // namespace wenlo
