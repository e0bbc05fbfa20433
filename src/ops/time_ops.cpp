/*
 * Answers how much time a task has taken and starts, stops, logs or deletes entries. The actions
 * change the store first and then reload through load_issue_time, so the answer includes their own
 * effect. One `now` is used for all running entries of an answer, which keeps the total and the
 * per-person figures in step.
 */
#include "core/records/time_entries.hpp"
#include "core/records/users.hpp"
#include "ops/time_ops.hpp"

#include <algorithm>
#include <map>

#include "core/base/try.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

namespace {

// A running entry has no end and is measured to `now`.
std::int64_t entry_minutes(const TimeEntry& entry, Timestamp now) {
  Timestamp end = entry.ended_at.value_or(now);
  // From 10.9 s to 70.1 s the whole seconds differ by 60, but only 59.2 have passed; the step
  // below makes it 59, which is 0 minutes.
  std::int64_t seconds = end.seconds() - entry.started_at.seconds();
  // A fraction of a second counts toward zero.
  if (seconds > 0 && end.nanos() < entry.started_at.nanos()) --seconds;
  // An end before the start gives a negative figure, raised to 0 here so that it takes nothing
  // from the totals.
  return std::max<std::int64_t>(seconds / 60, 0);
}

}  // namespace

TimeTotal time_totals(const std::vector<TimeEntry>& entries, Timestamp now) {
  TimeTotal total;
  std::map<std::string, std::int64_t> by_person;
  for (const auto& entry : entries) {
    std::int64_t minutes = entry_minutes(entry, now);
    // Entries are rounded down one by one before adding: two of 90 seconds make 2 minutes, not 3.
    total.minutes += minutes;
    // A missing person starts at zero, so someone with less than a minute is still listed.
    by_person[entry.user_id] += minutes;
    if (!entry.ended_at) total.running = true;
  }
  for (auto& [user_id, minutes] : by_person) total.by_person.push_back({user_id, minutes});
  // The sort must be stable, or people with equal minutes would lose the map's order.
  std::ranges::stable_sort(total.by_person, [](const PersonMinutes& a, const PersonMinutes& b) {
    return a.minutes > b.minutes;  // the map already ordered ties by user id
  });
  return total;
}

Result<IssueTime> load_issue_time(const Store& store, std::string_view issue_id, std::string_view user_id,
                                  Timestamp now) {
  IssueTime time;
  time.entries = TRY(load_issue_time_entries(store, issue_id));
  for (const auto& entry : time.entries) {
    if (!entry.ended_at && entry.user_id == user_id) time.mine_is_running = true;
    // Skips a second lookup for a person already named; the timer check above must still see every
    // entry.
    if (time.names.contains(entry.user_id)) continue;
    // A person who cannot be read is only left out of the names.
    if (auto user = load_user(store, entry.user_id)) time.names.emplace(entry.user_id, user->display_name);
  }
  time.total = time_totals(time.entries, now);
  return time;
}

Result<IssueTime> task_time(OpsContext& ctx, std::string_view issue_id) {
  std::string user = TRY(acting_user_id(ctx));
  return load_issue_time(ctx.store, issue_id, user, ctx.now());
}

Result<IssueTime> toggle_task_timer(OpsContext& ctx, std::string_view issue_id) {
  std::string user = TRY(acting_user_id(ctx));
  auto running = TRY(load_running_timer(ctx.store, user));
  // The other branch covers both no running timer and one running on another task.
  if (running && running->issue_id == issue_id) {
    TRY(stop_timer(ctx.store, user));
  } else {
    TRY(start_timer(ctx.store, issue_id, user));
  }
  return load_issue_time(ctx.store, issue_id, user, ctx.now());
}

Result<IssueTime> log_task_time(OpsContext& ctx, std::string_view issue_id, std::int64_t minutes,
                                std::string_view note) {
  std::string user = TRY(acting_user_id(ctx));
  TRY(log_time(ctx.store, issue_id, user, minutes, note));
  return load_issue_time(ctx.store, issue_id, user, ctx.now());
}

Result<IssueTime> delete_task_time_entry(OpsContext& ctx, std::string_view entry_id, std::string_view issue_id) {
  TRY(delete_time_entry(ctx.store, entry_id, issue_id));
  std::string user = TRY(acting_user_id(ctx));
  return load_issue_time(ctx.store, issue_id, user, ctx.now());
}

}  // namespace wenlo
