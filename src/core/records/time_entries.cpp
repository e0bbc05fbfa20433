// Time spent on tasks: a running timer is an entry without an end, at most
// one per person. Every write is journalled under "time_entries".
#include "core/records/time_entries.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/model/issue.hpp"
#include "core/model/issue_fields.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store_log.hpp"
#include "core/replica/journal.hpp"
#include "core/timer/timer_limits.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Starting, stopping, logging and deleting each run in one transaction that changes time_entries
// and records the change under the workspace of the entry's task. Starting and stopping share
// end_running_timer, which finds the open entry, chooses its end and hands it back so that a
// capped timer can be logged after the commit. A logged span is inserted already ended, so it
// leaves a running timer alone.
constexpr std::string_view kTimeEntryEntity = "time_entries";
// 24 hours of 60 minutes. The limit itself is accepted: 1,440 passes and 1,441 is refused.
constexpr std::int64_t kMaxLoggedMinutes = 1'440;
constexpr const char* kHowLong = "How long did it take?";

Result<std::optional<TimeEntry>> find_running_timer(sqlite::Connection& conn, std::string_view user_id) {
  // A null ended_at is what marks a timer as running. Taking the first row relies on there being
  // at most one per user, which start_timer keeps up by ending the old timer before it inserts.
  return query_first(conn,
                     "SELECT id, issue_id, user_id, started_at, ended_at, note FROM time_entries "
                     "WHERE user_id = ?1 AND ended_at IS NULL",
                     row_to_time_entry, user_id);
}

// The entry as a new row, journalled whole under its task's workspace.
Status insert_time_entry(sqlite::Connection& conn, const TimeEntry& e, const Timestamp& created_at) {
  // For a logged span created_at is the moment of logging, while started_at lies earlier; for a
  // timer the two are equal.
  TRY(insert_row_with(conn, e, {"created_at"}, created_at));
  auto workspace_id = TRY(require_issue_workspace(conn, e.issue_id));
  return record_insert_op(conn, workspace_id, e.id, e);
}

// A stopped timer, and whether it had run too long and was ended at its cap.
struct Stopped {
  TimeEntry entry;
  bool capped = false;
};

// Ends the user's running timer, if any, inside the caller's transaction.
Result<std::optional<Stopped>> end_running_timer(sqlite::Connection& conn, std::string_view user_id,
                                                 Timestamp now) {
  auto running = TRY(find_running_timer(conn, user_id));
  if (!running) return std::optional<Stopped>();
  // The entry is copied, not moved, because the unchanged one is needed below as the before side
  // of the update record.
  Stopped out{*running, timer_ran_too_long(running->started_at, running->ended_at, now)};
  // The capped end is worked out from the start alone, so a forgotten timer gets the same end
  // however late it is stopped.
  out.entry.ended_at = out.capped ? timer_cap_end(running->started_at) : now;
  TRY(run_sql(conn, "UPDATE time_entries SET ended_at = ?2 WHERE id = ?1", out.entry.id, out.entry.ended_at));
  auto workspace_id = TRY(require_issue_workspace(conn, out.entry.issue_id));
  TRY(record_update_op(conn, workspace_id, out.entry.id, *running, out.entry));
  return std::optional<Stopped>(std::move(out));
}

// Told once the stop is committed.
void report_cap(const std::optional<Stopped>& stopped) {
  if (stopped && stopped->capped)
    log_store_info("a timer had been running too long to be real — capped it", "entry",
                   json::to_text(stopped->entry));
}

}  // namespace

Result<std::optional<TimeEntry>> stop_timer(const Store& store, std::string_view user_id) {
  auto stopped = TRY(
      in_transaction(store, [&](sqlite::Connection& conn) { return end_running_timer(conn, user_id, store.now()); }));
  report_cap(stopped);
  if (!stopped) return std::optional<TimeEntry>();
  return std::optional<TimeEntry>(std::move(stopped->entry));
}

Result<TimeEntry> start_timer(const Store& store, std::string_view issue_id, std::string_view user_id) {
  // Declared outside the lambda so that the outcome of the stop is still there to log once the
  // transaction is over.
  std::optional<Stopped> stopped;
  auto entry = in_transaction(store, [&](sqlite::Connection& conn) -> Result<TimeEntry> {
    // One transaction: no moment with two running timers, or with none when the start fails.
    const Timestamp now = store.now();
    // This has to come before the insert, or the search for a running timer could find the new
    // entry. Starting again on the same task also closes the old entry and opens another.
    stopped = TRY(end_running_timer(conn, user_id, now));
    // The old timer ends and the new one starts at the same `now`, so they meet without a gap
    // unless the old one was capped.
    TimeEntry e{new_uuid_v4(), std::string(issue_id), std::string(user_id), now, std::nullopt, ""};
    TRY(insert_time_entry(conn, e, now));
    return e;
  });
  // When the start fails, the stop is rolled back with it, yet `stopped` may still hold a value;
  // hence the test.
  if (entry) report_cap(stopped);
  return entry;
}

Result<TimeEntry> log_time(const Store& store, std::string_view issue_id, std::string_view user_id,
                           std::int64_t minutes, std::string_view note) {
  if (minutes <= 0) return fail(invalid_error(kHowLong));
  if (minutes > kMaxLoggedMinutes) return fail(invalid_error("That's more than a day. Log it in pieces."));
  const Timestamp now = store.now();
  // The span is laid backwards from now: 90 minutes gives -90 * 60 = -5,400 seconds. The limits
  // checked above keep the product within 86,400, so it cannot overflow.
  auto started = now.plus_seconds(-minutes * 60);
  if (!started) return fail(invalid_error(kHowLong));
  TimeEntry e{
      new_uuid_v4(), std::string(issue_id), std::string(user_id), *started, now, std::string(trim_white_space(note))};
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<TimeEntry> {
    TRY(insert_time_entry(conn, e, now));
    return e;
  });
}

Result<std::optional<TimeEntry>> load_running_timer(const Store& store, std::string_view user_id) {
  // The entry is returned as stored. No cap is applied on reading, so a timer past its limit shows
  // as running until it is stopped.
  return with_connection(store, [&](sqlite::Connection& conn) { return find_running_timer(conn, user_id); });
}

Result<std::vector<TimeEntry>> load_issue_time_entries(const Store& store, std::string_view issue_id) {
  // A running entry is listed too, with no end, since the query does not test ended_at.
  return load_all(store,
                  "SELECT id, issue_id, user_id, started_at, ended_at, note FROM time_entries "
                  "WHERE issue_id = ?1 ORDER BY started_at DESC, id",
                  row_to_time_entry, issue_id);
}

Status delete_time_entry(const Store& store, std::string_view id, std::string_view issue_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // One query both confirms that the entry belongs to the task and finds the workspace for the
    // journal. It must run before the deletion, which removes the row it joins on.
    auto workspace_id = TRY(query_first(conn,
                                        "SELECT i.workspace_id FROM time_entries t JOIN issues i ON i.id = t.issue_id "
                                        "WHERE t.id = ?1 AND t.issue_id = ?2",
                                        text_column, id, issue_id));
    // An entry not stored, or of another task, deletes nothing and journals nothing.
    if (!workspace_id) return {};
    // The id alone is enough here, as the query above has matched it to the task in this
    // transaction.
    TRY(run_sql(conn, "DELETE FROM time_entries WHERE id = ?1", id));
    return record_delete_op(conn, *workspace_id, kTimeEntryEntity, id);
  });
}

}  // namespace wenlo
