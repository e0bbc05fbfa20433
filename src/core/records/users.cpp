// The people who act in the tracker. Users are written without journal
// entries; replacing the local user by a signed-in account (rekey) moves
// everything that names the old id before the old row goes.
#include "core/records/users.hpp"

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/records/user_references.hpp"
#include "core/replica/journal.hpp"
#include "core/timer/timer_limits.hpp"

namespace wenlo {

namespace {

// A stored user keeps its creation time.
constexpr std::string_view kUpdateUser =
    " ON CONFLICT(id) DO UPDATE SET email = excluded.email, display_name = excluded.display_name, "
    "avatar_url = excluded.avatar_url";

Status upsert_user_row(sqlite::Connection& conn, const User& u) { return insert_row(conn, u, kUpdateUser); }

// A column that names a user. Where the user is part of a row's key (a
// follow, a membership) the new user may already have the same row: the
// old user's duplicate is dropped rather than left behind.
struct UserColumn {
  const char* move;
  const char* drop_duplicates;
};

constexpr UserColumn kUserColumns[] = {
    {"UPDATE issues SET creator_id = ?2 WHERE creator_id = ?1", nullptr},
    {"UPDATE issues SET assignee_id = ?2 WHERE assignee_id = ?1", nullptr},
    {"UPDATE comments SET author_id = ?2 WHERE author_id = ?1", nullptr},
    {"UPDATE activities SET actor_id = ?2 WHERE actor_id = ?1", nullptr},
    {"UPDATE OR IGNORE subscriptions SET user_id = ?2 WHERE user_id = ?1",
     "DELETE FROM subscriptions WHERE user_id = ?1"},
    {"UPDATE OR IGNORE workspace_members SET user_id = ?2 WHERE user_id = ?1",
     "DELETE FROM workspace_members WHERE user_id = ?1"},
    {"UPDATE OR IGNORE team_members SET user_id = ?2 WHERE user_id = ?1",
     "DELETE FROM team_members WHERE user_id = ?1"},
    {"UPDATE stickies SET owner_id = ?2 WHERE owner_id = ?1", nullptr},
    // After the running timers were settled, so at most one of them runs.
    {"UPDATE time_entries SET user_id = ?2 WHERE user_id = ?1", nullptr},
    // Removing the old user would delete these, empty these, or fail the commit.
    {"UPDATE views SET owner_id = ?2 WHERE owner_id = ?1", nullptr},
    {"UPDATE projects SET lead_id = ?2 WHERE lead_id = ?1", nullptr},
    {"UPDATE notifications SET user_id = ?2 WHERE user_id = ?1", nullptr},
    {"UPDATE notifications SET actor_id = ?2 WHERE actor_id = ?1", nullptr},
    {"UPDATE invites SET invited_by = ?2 WHERE invited_by = ?1", nullptr},
};

Result<std::optional<TimeEntry>> running_timer(sqlite::Connection& conn, std::string_view user_id) {
  return query_first(conn,
                     "SELECT id, issue_id, user_id, started_at, ended_at, note FROM time_entries "
                     "WHERE user_id = ?1 AND ended_at IS NULL",
                     row_to_time_entry, user_id);
}

// One person can run one timer. When both ids have one running, the one
// started first is stopped as a stop would (a runaway timer capped) and
// journalled, so the later one carries on under the new id.
Status settle_running_timers(sqlite::Connection& conn, std::string_view old_id, std::string_view new_id,
                             Timestamp now) {
  auto old_timer = TRY(running_timer(conn, old_id));
  auto new_timer = TRY(running_timer(conn, new_id));
  if (!old_timer || !new_timer) return {};

  bool old_first = old_timer->started_at < new_timer->started_at ||
                   (old_timer->started_at == new_timer->started_at && old_timer->id < new_timer->id);
  TimeEntry before = old_first ? *old_timer : *new_timer;
  TimeEntry after = before;
  after.ended_at = timer_ran_too_long(before.started_at, before.ended_at, now) ? timer_cap_end(before.started_at) : now;
  TRY(run_sql(conn, "UPDATE time_entries SET ended_at = ?2 WHERE id = ?1", after.id, after.ended_at));
  auto workspace_id = TRY(require_issue_workspace(conn, after.issue_id));
  return record_update_op(conn, workspace_id, after.id, before, after);
}

}  // namespace

Status upsert_user(const Store& store, const User& user) {
  return with_connection(store, [&](sqlite::Connection& conn) { return upsert_user_row(conn, user); });
}

Result<User> load_user(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return require_row(query_first(conn, "SELECT * FROM users WHERE id = ?1", row_to_user, id),
                       not_found_error("user", id));
  });
}

Result<std::vector<User>> load_workspace_people(const Store& store, std::string_view workspace_id) {
  return load_all(store,
                  "SELECT * FROM users WHERE id IN ("
                  "SELECT creator_id FROM issues WHERE workspace_id = ?1 "
                  "UNION SELECT assignee_id FROM issues WHERE workspace_id = ?1 "
                  "UNION SELECT c.author_id FROM comments c JOIN issues i ON i.id = c.issue_id "
                  "WHERE i.workspace_id = ?1) ORDER BY display_name, id",
                  row_to_user, workspace_id);
}

Status rekey_user(const Store& store, std::string_view old_id, const User& user) {
  if (old_id == user.id) return upsert_user(store, user);
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // The moved rows name the new user before its row exists; keys are tested at the commit.
    TRY(conn.execute_batch("PRAGMA defer_foreign_keys = ON"));
    TRY(settle_running_timers(conn, old_id, user.id, store.now()));
    for (const UserColumn& c : kUserColumns) {
      TRY(run_sql(conn, c.move, old_id, user.id));
      if (c.drop_duplicates) {
        TRY(run_sql(conn, c.drop_duplicates, old_id));
      }
    }
    TRY(move_user_references(conn, old_id, user.id));
    // The old row goes before the new one is written, so an account with
    // the old user's e-mail can take its place.
    TRY(run_sql(conn, "DELETE FROM users WHERE id = ?1", old_id));
    return upsert_user_row(conn, user);
  });
}

}  // namespace wenlo
