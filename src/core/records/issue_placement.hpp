// Putting a task into a cycle, a project or a milestone: one field write
// under the store lock, then history and a journal entry only when the
// placement really changed. No updates to followers and no rules follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/records/activities.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/store.hpp"
#include "core/replica/row_journal.hpp"

namespace wenlo {

// `check(conn, before)` refuses a target the task cannot take; `write_sql`
// sets the field (?1 the task, ?2 the value, ?3 the time, written even when
// nothing changes); `describe(conn, before, after)` answers the history entry
// of the change, none when nothing changed.
template <class Check, class Describe>
Result<Issue> place_issue(const Store& store, std::string_view issue_id, std::string_view actor_id,
                          std::string_view write_sql, const std::optional<std::string_view>& value, Check check,
                          Describe describe) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Issue> {
    Issue before = TRY(query_issue_by_id(conn, issue_id));
    TRY(check(conn, before));
    const Timestamp now = store.now();
    TRY(run_sql(conn, write_sql, issue_id, value, now));
    Issue after = TRY(query_issue_by_id(conn, issue_id));
    std::optional<ActivityKind> change = describe(conn, before, after);
    if (!change) return after;
    TRY(record_activity(conn, store.via(), now, issue_id, actor_id, *change));
    TRY(journal_update(conn, after.workspace_id, "issues", issue_id, json::to_value(before),
                       json::to_value(after)));
    return after;
  });
}

}  // namespace wenlo
