// Repeating work: recurrences journalled under "recurrences", and the sweep
// that files their due tasks. A run files its task and moves the schedule in
// one transaction, journalled, so no occurrence is filed twice: not after a
// crash between the two, and not by another device once the change is synced.
#include "core/records/recurrences.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/plan_rules.hpp"
#include "core/model/planning.hpp"
#include "core/model/planning_fields.hpp"
#include "core/model/workspace.hpp"
#include "core/records/journalled_delete.hpp"
#include "core/store/query.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/templates.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kRecurrenceEntity = "recurrences";

constexpr JournalledDelete kRecurrenceDelete{kRecurrenceEntity, "recurrence",
                                             "SELECT workspace_id FROM recurrences WHERE id = ?1",
                                             "DELETE FROM recurrences WHERE id = ?1"};

Result<std::optional<Recurrence>> find_recurrence(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM recurrences WHERE id = ?1", row_to_recurrence, id);
}

Result<Recurrence> query_recurrence_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(find_recurrence(conn, id), not_found_error("recurrence", id));
}

Status insert_recurrence(sqlite::Connection& conn, const Recurrence& r) { return insert_row(conn, r); }

// Moves a due recurrence on to `next`, journalled, unless it is no longer
// the one the sweep read (another writer ran or changed it meanwhile): then
// `stale` is set and the failure rolls the task back.
Status advance_schedule(sqlite::Connection& conn, const Recurrence& due, Timestamp next, Timestamp now, bool& stale) {
  auto current = TRY(find_recurrence(conn, due.id));
  if (!current || !current->enabled || current->next_run_at != due.next_run_at) {
    stale = true;
    return fail(conflict_error("the recurrence changed while it was being run"));
  }
  Recurrence after = *current;
  after.next_run_at = next;
  after.last_run_at = now;
  TRY(run_sql(conn, "UPDATE recurrences SET next_run_at = ?2, last_run_at = ?3 WHERE id = ?1", due.id, next, now));
  return journal_update(conn, current->workspace_id, kRecurrenceEntity, due.id, json::to_value(*current),
                        json::to_value(after));
}

// One run of the sweep, added to `runs` unless the recurrence was no longer due.
Status run_recurrence(const Store& store, const Recurrence& due, Timestamp now, std::string_view actor_id,
                      std::vector<RecurrenceRun>& runs) {
  Timestamp next = TRY(next_run_after(due.next_run_at, due.cadence, due.interval, now));
  bool stale = false;
  auto issue = file_from_template(
      store, due.template_id, due.team_id, actor_id,
      [&](sqlite::Connection& conn, const Issue&) { return advance_schedule(conn, due, next, now, stale); });
  if (stale) return {};
  if (!issue) return fail(issue.error());
  runs.push_back(RecurrenceRun{due.id, issue->id, next});
  return {};
}

}  // namespace

Result<Recurrence> create_recurrence(const Store& store, std::string_view workspace_id, std::string_view team_id,
                                     std::string_view template_id, Cadence cadence, std::int64_t interval,
                                     Timestamp first_run) {
  if (interval <= 0) return fail(invalid_error("An interval has to be at least 1."));
  // A schedule that cannot take one step would fail at every run.
  TRY(advance_by_cadence(first_run, cadence, interval));
  Recurrence r;
  r.id = new_uuid_v4();
  r.workspace_id = workspace_id;
  r.team_id = team_id;
  r.template_id = template_id;
  r.cadence = cadence;
  r.interval = interval;
  r.next_run_at = first_run;
  r.enabled = true;
  r.created_at = store.now();
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Recurrence> {
    TRY(require_in_workspace(conn, WorkspaceRow::Team, team_id, workspace_id));
    TRY(require_in_workspace(conn, WorkspaceRow::Template, template_id, workspace_id));
    TRY(insert_recurrence(conn, r));
    TRY(journal_insert(conn, r.workspace_id, kRecurrenceEntity, r.id, json::to_value(r)));
    return r;
  });
}

Result<Recurrence> set_recurrence_enabled(const Store& store, std::string_view id, bool enabled) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Recurrence> {
    Recurrence before = TRY(query_recurrence_by_id(conn, id));
    auto changed = TRY(execute(conn, "UPDATE recurrences SET enabled = ?2 WHERE id = ?1", id, enabled));
    if (changed == 0) return fail(not_found_error("recurrence", id));
    Recurrence after = TRY(query_recurrence_by_id(conn, id));
    TRY(journal_update(conn, after.workspace_id, kRecurrenceEntity, id, json::to_value(before),
                       json::to_value(after)));
    return after;
  });
}

Status delete_recurrence(const Store& store, std::string_view id) {
  return in_transaction(store,
                        [&](sqlite::Connection& conn) { return delete_journalled(conn, kRecurrenceDelete, id); });
}

Result<std::vector<Recurrence>> load_recurrences(const Store& store, std::string_view workspace_id) {
  return load_all(store, "SELECT * FROM recurrences WHERE workspace_id = ?1 ORDER BY next_run_at", row_to_recurrence,
                  workspace_id);
}

Result<std::vector<RecurrenceRun>> run_due_recurrences(const Store& store, Timestamp now, const User& actor) {
  // The whole list is read before the first task is filed.
  auto due =
      TRY(load_all(store, "SELECT * FROM recurrences WHERE enabled = 1 AND next_run_at <= ?1 ORDER BY next_run_at",
                   row_to_recurrence, now));
  std::vector<RecurrenceRun> runs;
  for (const Recurrence& r : due) {
    if (run_recurrence(store, r, now, actor.id, runs)) continue;
    // Its schedule stays where it was, so switching it on again files the missed task.
    TRY(set_recurrence_enabled(store, r.id, false));
  }
  return runs;
}

}  // namespace wenlo
