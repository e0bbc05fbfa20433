/*
 * Keeps a task's history, its followers and their updates in three tables: activities,
 * subscriptions and notifications. The routines that take a connection run inside the caller's
 * transaction, so their rows are kept or dropped together with the change they describe. Those
 * that take only the store handle obtain a connection themselves, so code already holding one
 * calls subscribe_to_issue or issue_subscribers directly instead of follow_issue or
 * load_followers. The list from issue_subscribers has the form record_notifications takes as its
 * recipients. Lists are sorted by time with an id to settle ties, so equal times still give a
 * stable order.
 */
#include "core/records/activities.hpp"

#include <unordered_set>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/model/activity_fields.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Bounds the list in load_notifications but not count_unread_notifications: with 250 unread
// updates the count says 250 while the list holds 200.
constexpr int kNotificationPageSize = 200;

}  // namespace

// ---- routines inside the caller's transaction ----

Status record_activity(sqlite::Connection& conn, std::string_view via, const Timestamp& at,
                       std::string_view issue_id, std::string_view actor_id, const ActivityKind& kind) {
  // The values are given by position and several are plain strings, so reordering the members of
  // Activity could swap ids here without a compile error.
  Activity a{new_uuid_v4(), std::string(issue_id), std::string(actor_id), kind, at, std::string(via)};
  return insert_row(conn, a);
}

Status subscribe_to_issue(sqlite::Connection& conn, const Store& store, std::string_view issue_id,
                          std::string_view user_id) {
  // The conflict clause covers uniqueness only; another failure, such as a broken foreign key,
  // still comes back as an error.
  return run_sql(conn,
                 "INSERT INTO subscriptions (issue_id, user_id, created_at) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT DO NOTHING",
                 issue_id, user_id, store.now());
}

Result<std::vector<std::string>> issue_subscribers(sqlite::Connection& conn, std::string_view issue_id) {
  return query_all(conn, "SELECT user_id FROM subscriptions WHERE issue_id = ?1 ORDER BY created_at, user_id",
                   text_column, issue_id);
}

Status record_notifications(sqlite::Connection& conn, const Store& store, std::string_view workspace_id,
                            std::string_view issue_id, std::string_view actor_id,
                            const std::vector<std::string>& recipients, const UpdateKind& kind) {
  // The kind is turned into text once and the clock read once, before the loop, so each row
  // carries the same payload and time.
  std::string payload = json::to_text(kind);
  Timestamp now = store.now();
  // Holds views into the strings of `recipients`, which stay valid because that vector is not
  // changed while the loop runs.
  std::unordered_set<std::string_view> handled;
  for (const std::string& recipient : recipients) {
    // The insert into the set reports whether the id was new. With actor "a" and recipients "a",
    // "b", "b", "c", two rows are written: one for "b" and one for "c".
    if (recipient == actor_id || !handled.insert(recipient).second) continue;
    // A failed insert ends the loop at once; the rows already written are left to the caller's
    // transaction to undo.
    TRY(run_sql(conn,
                "INSERT INTO notifications (id, workspace_id, user_id, issue_id, actor_id, payload, "
                "created_at, read_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL)",
                new_uuid_v4(), workspace_id, recipient, issue_id, actor_id, payload, now));
  }
  return {};
}

Result<std::vector<Activity>> activities_by_ids(const Store& store, const std::vector<std::string>& ids) {
  // No ids means no query, so the IN list built below has at least one placeholder.
  if (ids.empty()) return std::vector<Activity>();
  std::string sql = "SELECT * FROM activities WHERE id IN (";
  // Three ids give "IN (?,?,?)". An id named twice still yields one row, as IN only tests
  // membership.
  for (std::size_t i = 0; i < ids.size(); ++i) sql += i == 0 ? "?" : ",?";
  sql += ") ORDER BY created_at DESC, id DESC";
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<std::vector<Activity>> {
    // Its text varies with the number of ids, so it stays out of the cache.
    auto st = TRY(conn.prepare(sql));
    // SQLite numbers parameters from 1, so ids[0] goes to parameter 1.
    for (std::size_t i = 0; i < ids.size(); ++i) TRY(st.bind(static_cast<int>(i + 1), ids[i]));
    return st.all(row_to_activity);
  });
}

// ---- store operations ----

Status follow_issue(const Store& store, std::string_view issue_id, std::string_view user_id) {
  return with_connection(store,
                         [&](sqlite::Connection& conn) { return subscribe_to_issue(conn, store, issue_id, user_id); });
}

Status unfollow_issue(const Store& store, std::string_view issue_id, std::string_view user_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return run_sql(conn, "DELETE FROM subscriptions WHERE issue_id = ?1 AND user_id = ?2", issue_id, user_id);
  });
}

Result<std::vector<std::string>> load_followers(const Store& store, std::string_view issue_id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return issue_subscribers(conn, issue_id); });
}

Result<std::int64_t> count_unread_notifications(const Store& store, std::string_view user_id,
                                                std::string_view workspace_id) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<std::int64_t> {
    auto n = TRY(query_first(conn,
                             "SELECT count(*) FROM notifications WHERE user_id = ?1 AND workspace_id = ?2 "
                             "AND read_at IS NULL",
                             integer_column, user_id, workspace_id));
    // A count gives a row even when nothing matches; the fallback only unwraps the optional.
    return n.value_or(0);
  });
}

Result<std::vector<Notification>> load_notifications(const Store& store, std::string_view user_id,
                                                     std::string_view workspace_id, bool unread_only) {
  // The inner joins leave out an update whose task or team row is gone, while the left join keeps
  // one whose actor is gone, with a null display name. When unread_only is false, ?3 is 0 and the
  // read_at test no longer matters.
  return load_all(store,
                  "SELECT n.id, n.issue_id, t.key, i.number, i.title, n.actor_id, u.display_name, n.payload, "
                  "n.created_at, n.read_at FROM notifications n JOIN issues i ON i.id = n.issue_id "
                  "JOIN teams t ON t.id = i.team_id LEFT JOIN users u ON u.id = n.actor_id "
                  "WHERE n.user_id = ?1 AND n.workspace_id = ?2 AND (?3 = 0 OR n.read_at IS NULL) "
                  "ORDER BY n.created_at DESC, n.id LIMIT ?4",
                  row_to_notification, user_id, workspace_id, unread_only, kNotificationPageSize);
}

Status mark_notification_read(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return run_sql(conn, "UPDATE notifications SET read_at = ?2 WHERE id = ?1 AND read_at IS NULL", id, store.now());
  });
}

Result<std::int64_t> mark_all_notifications_read(const Store& store, std::string_view user_id,
                                                 std::string_view workspace_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    // Uses execute, not run_sql, because the number of changed rows is the answer; the read_at
    // test keeps updates read earlier out of that number and leaves their time alone.
    return execute(conn,
                   "UPDATE notifications SET read_at = ?3 WHERE user_id = ?1 AND workspace_id = ?2 "
                   "AND read_at IS NULL",
                   user_id, workspace_id, store.now());
  });
}

Result<std::vector<Activity>> load_issue_activities(const Store& store, std::string_view issue_id) {
  return load_all(store, "SELECT * FROM activities WHERE issue_id = ?1 ORDER BY created_at DESC, id DESC",
                  row_to_activity, issue_id);
}

Result<std::vector<Activity>> load_workspace_activities(const Store& store, std::string_view workspace_id,
                                                        std::int64_t limit) {
  // The workspace is found through the task, so history whose task row is gone does not appear.
  // The limit goes to SQLite as given: 0 returns nothing and a negative value means no bound.
  return load_all(store,
                  "SELECT a.* FROM activities a JOIN issues i ON i.id = a.issue_id WHERE i.workspace_id = ?1 "
                  "ORDER BY a.created_at DESC, a.id DESC LIMIT ?2",
                  row_to_activity, workspace_id, limit);
}

// Clears the activities table only; the task's followers and notifications stay.
Status forget_issue_history(const Store& store, std::string_view issue_id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return run_sql(conn, "DELETE FROM activities WHERE issue_id = ?1", issue_id);
  });
}

}  // namespace wenlo
