// A team's cycles: numbered spans that do not overlap while open, their
// progress, and finishing one by handing its unfinished tasks to the next.
#include "core/records/cycles.hpp"

#include <cstdint>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/planning_fields.hpp"
#include "core/records/issue_placement.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/task_counts.hpp"
#include "core/replica/journal.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// Shared by two readers that differ only in their failure: require_cycle says which cycle was not
// found, query_cycle_by_id gives the engine's no-row error.
constexpr std::string_view kCycleById = "SELECT * FROM cycles WHERE id = ?1";

Result<Cycle> require_cycle(sqlite::Connection& conn, std::string_view id) {
  return require_row(query_first(conn, kCycleById, row_to_cycle, id), not_found_error("cycle", id));
}

// A task of the cycle: its column kind and when it was filed.
struct CycleTask {
  // Decides which of the summary's counts the task goes into.
  StateKind kind;
  // Compared with the cycle's start to tell tasks filed later from those there at the outset.
  Timestamp created_at;
};

// Reads by place, so the query must select the kind first and the creation time second. A kind
// word that does not parse fails the whole read instead of dropping the task.
Result<CycleTask> row_to_cycle_task(const sqlite::Row& row) {
  std::string word = TRY(row.text(0));
  StateKind kind = TRY(parse_state_kind(word));
  return CycleTask{kind, TRY(read_timestamp_column(row, 1))};
}

// The open cycle of the team that starts at or after `from`, other than `id`.
Result<std::optional<std::string>> following_open_cycle(sqlite::Connection& conn, const Cycle& cycle) {
  // The bound is this cycle's end, not its start. For a cycle ending on the 15th, one starting at
  // that same moment qualifies and one starting on the 14th does not; of several, the earliest
  // start wins.
  return query_first(conn,
                     "SELECT id FROM cycles WHERE team_id = ?1 AND completed_at IS NULL AND starts_at >= ?2 "
                     "AND id <> ?3 ORDER BY starts_at ASC LIMIT 1",
                     text_column, cycle.team_id, cycle.ends_at, cycle.id);
}

}  // namespace

// COALESCE replaces only a null name: an unnamed cycle with number 4 reads "Cycle 4", while a
// stored name is shown as it is.
std::optional<std::string> cycle_label(sqlite::Connection& conn, const std::optional<std::string>& cycle_id) {
  if (!cycle_id) return std::nullopt;
  auto label =
      query_first(conn, "SELECT COALESCE(name, 'Cycle ' || number) FROM cycles WHERE id = ?1", text_column, *cycle_id);
  // A failed read turns into no label here, so a caller describing a change carries on without the
  // text rather than failing.
  return label ? *label : std::nullopt;
}

Result<Cycle> query_cycle_by_id(sqlite::Connection& conn, std::string_view cycle_id) {
  return require_row(query_first(conn, kCycleById, row_to_cycle, cycle_id), sqlite::no_rows_error());
}

// Computes the end plus the span, seconds and nanoseconds apart. From 10.8 s to 20.2 s the seconds
// differ by 10 and the nanos come to 200 + 200 - 800 = -400 million; borrowing one second leaves 9
// and 600 million, so the answer is 20 + 9 seconds and 0.6, which is 29.6 s.
Result<Timestamp> end_of_following_span(const Timestamp& starts_at, const Timestamp& ends_at) {
  // Both lie within the years a time holds, so neither difference overflows.
  std::int64_t seconds = ends_at.seconds() - starts_at.seconds();
  // The end's nanos count twice, once for the end itself and once for the span. With both inputs
  // below one thousand million, the sum stays above minus one second and below two, so a single
  // carry or borrow is enough.
  std::int64_t nanos = std::int64_t{ends_at.nanos()} + ends_at.nanos() - starts_at.nanos();
  if (nanos >= 1'000'000'000) {
    nanos -= 1'000'000'000;
    ++seconds;
  } else if (nanos < 0) {
    nanos += 1'000'000'000;
    --seconds;
  }
  // The nanos already include the end's own share, so only whole seconds are left to add.
  auto end = Timestamp::from_parts(ends_at.seconds(), static_cast<std::uint32_t>(nanos)).plus_seconds(seconds);
  // Two separate limits: the addition may give no time at all, or give one that is outside what
  // can be stored.
  if (!end || !is_keepable(*end)) return fail(invalid_error("The next cycle would end beyond the last date Wenlo can hold."));
  return *end;
}

Result<Cycle> create_cycle(const Store& store, const CreateCycleArgs& args) {
  // Equal times are refused too, so a cycle always has some length.
  if (!(args.ends_at > args.starts_at)) return fail(invalid_error("A cycle has to end after it starts."));
  // The overlap check, the choice of number and the insert share one transaction, so no other
  // creation can come between them and take the same dates or number.
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Cycle> {
    // Spans that only touch do not overlap, so cycles can follow one another
    // without a gap; finished cycles never stand in the way.
    auto overlapping = TRY(query_first(conn,
                                       "SELECT number FROM cycles WHERE team_id = ?1 AND completed_at IS NULL "
                                       "AND starts_at < ?3 AND ends_at > ?2 ORDER BY number LIMIT 1",
                                       integer_column, args.team_id, args.starts_at, args.ends_at));
    // With an open cycle from the 1st to the 15th, a new one from the 15th passes because 15 > 15
    // is false, while one from the 14th is refused. The lowest number among the clashing cycles is
    // the one named.
    if (overlapping)
      return fail(invalid_error("Those dates overlap cycle " + std::to_string(*overlapping) +
                                ". Cycles run one after another."));
    // Finished cycles count towards the maximum as well: after 1, 2 and 3 comes 4, and a team's
    // first cycle gets 1 because the maximum of no rows is null.
    std::int64_t number =
        TRY(require_row(query_first(conn, "SELECT COALESCE(MAX(number), 0) + 1 FROM cycles WHERE team_id = ?1",
                                    integer_column, args.team_id),
                        sqlite::no_rows_error()));
    Cycle cycle{new_uuid_v4(), args.team_id, number, args.name, args.starts_at, args.ends_at, std::nullopt};
    TRY(insert_row(conn, cycle));
    // A cycle carries only its team, and the journal entry needs the workspace, so it is looked up
    // through the team.
    std::string workspace_id = TRY(require_team_workspace(conn, cycle.team_id));
    TRY(record_insert_op(conn, workspace_id, cycle.id, cycle));
    return cycle;
  });
}

Result<std::vector<Cycle>> load_cycles(const Store& store, std::string_view team_id) {
  return load_all(store, "SELECT * FROM cycles WHERE team_id = ?1 ORDER BY starts_at DESC, number DESC", row_to_cycle,
                  team_id);
}

// The start belongs to the cycle and the end does not. At the very moment one cycle ends and the
// next begins, only the next one matches.
Result<std::optional<Cycle>> load_active_cycle(const Store& store, std::string_view team_id, const Timestamp& at) {
  return with_connection(store, [&](sqlite::Connection& conn) {
    return query_first(conn,
                       "SELECT * FROM cycles WHERE team_id = ?1 AND completed_at IS NULL AND starts_at <= ?2 "
                       "AND ends_at > ?2 ORDER BY starts_at DESC LIMIT 1",
                       row_to_cycle, team_id, at);
  });
}

Result<Cycle> load_cycle(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) { return require_cycle(conn, id); });
}

// Counts the tasks that are in the cycle now and not archived. Tasks that complete_cycle has
// handed on are therefore missing from a finished cycle's figures.
Result<CycleCounts> cycle_summary(const Store& store, std::string_view id) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<CycleCounts> {
    // Read first for its start time, and so that an unknown id fails instead of answering zeros.
    Cycle cycle = TRY(require_cycle(conn, id));
    auto tasks = TRY(query_all(conn,
                               "SELECT s.kind, i.created_at FROM issues i JOIN workflow_states s ON s.id = i.state_id "
                               "WHERE i.cycle_id = ?1 AND i.archived_at IS NULL",
                               row_to_cycle_task, id));
    TaskCounts counts;
    std::uint64_t added_after_start = 0;
    for (const CycleTask& task : tasks) {
      add_to_counts(counts, task.kind);
      // Strictly later: a task filed at the exact start is not counted as added.
      if (task.created_at > cycle.starts_at) ++added_after_start;
    }
    return CycleCounts{counts.total, counts.done, counts.in_progress, added_after_start};
  });
}

// Runs in a fixed order: find or make the next cycle, list the unfinished tasks, move them, and
// mark this cycle finished last. The mark must stay last, because a cycle that has it is refused
// on the next call and tasks still waiting would be stranded.
Result<CycleCompletion> complete_cycle(const Store& store, std::string_view id, std::string_view actor_id) {
  // Each step locks for itself, so a failure keeps the steps before it;
  // running it again finds the same next cycle and moves the rest.
  Cycle cycle = TRY(load_cycle(store, id));
  if (cycle.completed_at) return fail(conflict_error("That cycle is already finished."));
  auto next_id =
      TRY(with_connection(store, [&](sqlite::Connection& conn) { return following_open_cycle(conn, cycle); }));
  // The new cycle starts exactly where this one ends, so 1st to 15th is followed by 15th to 29th.
  // It gets no name, so its label falls back to its number. No open cycle starts at or after that
  // point, so as long as open cycles do not overlap, create_cycle finds the span free.
  if (!next_id) {
    Timestamp next_end = TRY(end_of_following_span(cycle.starts_at, cycle.ends_at));
    next_id = TRY(create_cycle(store, CreateCycleArgs{cycle.team_id, std::nullopt, cycle.ends_at, next_end})).id;
  }
  // Archived tasks and those in a completed or canceled column stay behind in this cycle. On a
  // second run, tasks already moved no longer match its id and are not listed again.
  auto unfinished =
      TRY(load_all(store,
                   "SELECT i.id FROM issues i JOIN workflow_states s ON s.id = i.state_id WHERE i.cycle_id = ?1 "
                   "AND i.archived_at IS NULL AND s.kind NOT IN ('completed', 'canceled') ORDER BY i.position, i.id",
                   text_column, id));
  // Taken before the loop, so a failing summary stops the call while no task has moved yet.
  CycleCounts before_moves = TRY(cycle_summary(store, id));
  // Goes through the ordinary single-task operation, so each move gets the same team check and
  // history description as one made by hand. The first failure ends the loop.
  for (const std::string& issue_id : unfinished) TRY(set_issue_cycle(store, issue_id, actor_id, *next_id));
  TRY(in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    TRY(run_sql(conn, "UPDATE cycles SET completed_at = ?2 WHERE id = ?1", id, store.now()));
    // Read back so that the journal compares the stored row with `cycle`, the copy loaded at the
    // start.
    Cycle finished = TRY(query_cycle_by_id(conn, id));
    std::string workspace_id = TRY(require_team_workspace(conn, finished.team_id));
    return record_update_op(conn, workspace_id, id, cycle, finished);
  }));
  return CycleCompletion{before_moves.done, unfinished.size(), *next_id};
}

// Supplies place_issue with what is particular to cycles: the statement, a check of the target and
// a description of the change.
Result<Issue> set_issue_cycle(const Store& store, std::string_view issue_id, std::string_view actor_id,
                              std::optional<std::string_view> cycle_id) {
  auto check = [&](sqlite::Connection& conn, const Issue& task) -> Status {
    // Taking a task out of its cycle names no target, so there is nothing to check.
    if (!cycle_id) return {};
    std::string team_id =
        TRY(require_row(query_first(conn, "SELECT team_id FROM cycles WHERE id = ?1", text_column, *cycle_id),
                        not_found_error("cycle", *cycle_id)));
    // Only the team is compared, so a finished cycle of the same team is accepted.
    if (team_id != task.team_id) return fail(invalid_error("That cycle belongs to a different team."));
    return {};
  };
  auto describe = [](sqlite::Connection& conn, const Issue& before, const Issue& after) -> std::optional<ActivityKind> {
    // Choosing the cycle the task is already in gives no history entry. Otherwise the entry holds
    // labels as they read at that time, not ids.
    if (before.cycle_id == after.cycle_id) return std::nullopt;
    return activity::CycleChanged{cycle_label(conn, before.cycle_id), cycle_label(conn, after.cycle_id)};
  };
  return place_issue(store, issue_id, actor_id, "UPDATE issues SET cycle_id = ?2, updated_at = ?3 WHERE id = ?1",
                     cycle_id, check, describe);
}

}  // namespace wenlo
