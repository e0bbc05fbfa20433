// A task's history, its followers and their updates: the routines that task
// and comment operations call inside their own transaction, on the locked
// connection. None of these rows is journalled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/activity.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// One history row, stamped with the operation's origin ("app" or "assistant"):
// the origin its caller read once, so a task and its history always agree;
// `at` is the handle's time, read afresh for each row so rows keep their order.
Status record_activity(sqlite::Connection& conn, std::string_view via, const Timestamp& at,
                       std::string_view issue_id, std::string_view actor_id, const ActivityKind& kind);

// Following twice keeps the first row and its time.
Status subscribe_to_issue(sqlite::Connection& conn, const Store& store, std::string_view issue_id,
                          std::string_view user_id);

// The followers' user ids, oldest follower first.
Result<std::vector<std::string>> issue_subscribers(sqlite::Connection& conn, std::string_view issue_id);

// One unread update per distinct recipient, all with one time; the actor is
// never told of their own change.
Status record_notifications(sqlite::Connection& conn, const Store& store, std::string_view workspace_id,
                            std::string_view issue_id, std::string_view actor_id,
                            const std::vector<std::string>& recipients, const UpdateKind& kind);

// The activities with these ids, newest first; unknown ids are left out.
Result<std::vector<Activity>> activities_by_ids(const Store& store, const std::vector<std::string>& ids);

// Operations on the store handle, each taking its lock itself.
Status follow_issue(const Store& store, std::string_view issue_id, std::string_view user_id);
// Not following is no error.
Status unfollow_issue(const Store& store, std::string_view issue_id, std::string_view user_id);
// Oldest follower first.
Result<std::vector<std::string>> load_followers(const Store& store, std::string_view issue_id);
Result<std::int64_t> count_unread_notifications(const Store& store, std::string_view user_id,
                                                std::string_view workspace_id);
// At most 200, newest first.
Result<std::vector<Notification>> load_notifications(const Store& store, std::string_view user_id,
                                                     std::string_view workspace_id, bool unread_only);
// Keeps the first reading time; an unknown or read update is no error.
Status mark_notification_read(const Store& store, std::string_view id);
// How many updates became read.
Result<std::int64_t> mark_all_notifications_read(const Store& store, std::string_view user_id,
                                                 std::string_view workspace_id);
// Newest first.
Result<std::vector<Activity>> load_issue_activities(const Store& store, std::string_view issue_id);
Result<std::vector<Activity>> load_workspace_activities(const Store& store, std::string_view workspace_id,
                                                        std::int64_t limit);

// Drops a task's history rows (local only: they are never journalled).
Status forget_issue_history(const Store& store, std::string_view issue_id);

}  // namespace wenlo
