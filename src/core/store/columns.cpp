// Board columns: the defaults of a new team, adding, changing, moving and
// deleting columns. Every write is journalled under "workflow_states" with
// the workspace of the column's team.
#include "core/store/columns.hpp"

#include <nlohmann/json.hpp>

#include "core/base/try.hpp"
#include "core/position/order_key.hpp"
#include "core/store/current_time.hpp"
#include "core/store/issue_queries.hpp"
#include "core/store/journal.hpp"
#include "core/store/query.hpp"
#include "core/store/row_journal.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kColumnEntity = "workflow_states";
constexpr const char* kNeedsName = "A column needs a name.";

struct DefaultColumn {
  StateKind kind;
  std::string_view color;
};

// The order here is the order on a new board: insert_default_columns walks the array and gives
// each column a position after the one before it. The names are kept apart, in
// default_column_name, which looks them up by kind.
constexpr DefaultColumn kDefaultColumns[] = {
    {StateKind::Backlog, "#8b949e"},   {StateKind::Unstarted, "#6b7280"}, {StateKind::Started, "#f2c94c"},
    {StateKind::Completed, "#22c55e"}, {StateKind::Canceled, "#ef4444"},
};

// The name goes into the message as the caller passes it, already trimmed: "Done" gives "There is
// already a Done column."
CoreError name_taken_error(std::string_view name) {
  std::string message = "There is already a ";
  message += name;
  message += " column.";
  return conflict_error(message);
}

Result<bool> bool_column(const sqlite::Row& r) { return r.flag(0); }

// The answer of an EXISTS query.
template <class... A>
Result<bool> exists(sqlite::Connection& conn, std::string_view sql, const A&... args) {
  auto found = query_first(conn, sql, bool_column, args...);
  if (!found) return fail(found.error());
  // EXISTS yields one row holding 0 or 1, so the false is only a fallback for no row. A query that
  // fails has already been returned as an error and is never read as "no".
  return found->value_or(false);
}

// Writes the row and nothing else. create_column journals the row itself afterwards, while
// insert_default_columns hands its rows back to its caller. The kind is stored as its word, not as
// a number.
Status insert_column(sqlite::Connection& conn, const WorkflowState& c) {
  return run_sql(conn,
                 "INSERT INTO workflow_states (id, team_id, name, kind, color, position, icon) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 c.id, c.team_id, c.name, json::word_of(c.kind), c.color, c.position, c.icon);
}

// The position of a neighbour named for a column of the team: NotFound
// "column" when it is missing or on another team's board; none when no
// neighbour is named.
Result<std::optional<std::string>> neighbour_position(sqlite::Connection& conn, std::string_view team_id,
                                                      std::optional<std::string_view> id) {
  // An empty optional is a success here and means an open end for order_key_between; a neighbour
  // that was named but not found is a failure instead.
  if (!id) return std::optional<std::string>();
  auto position = TRY(query_state_position_in_team(conn, *id, team_id));
  if (!position) return fail(not_found_error("column", *id));
  return position;
}

// The key of a new column: after `after` (a column of the team) and before
// the column that follows it, or after the team's last column.
Result<std::string> new_column_position(sqlite::Connection& conn, std::string_view team_id,
                                        const std::optional<std::string>& after) {
  // For columns A, B, C in that order, no `after` gives a key past C, `after` A gives a key
  // between A and B, and `after` C finds no following column and leaves the upper end open.
  if (!after) {
    auto last = TRY(query_last_state_position(conn, team_id));
    return order_key_between(last, std::nullopt);
  }
  auto lower = TRY(neighbour_position(conn, team_id, *after));
  // `lower` holds a value here, because a column was named and neighbour_position either returns
  // its position or fails.
  auto upper = TRY(query_next_state_position(conn, team_id, *lower));
  return order_key_between(lower, upper);
}

// Every task of the column goes to `target`, each journalled with its new column.
Status move_column_tasks(sqlite::Connection& conn, std::string_view from, std::string_view target) {
  // The tasks are read before the update. Afterwards none of them would match the old column, and
  // a search by the target would also pick up tasks that were there already.
  auto tasks = query_all(conn, "SELECT id, workspace_id FROM issues WHERE state_id = ?1", row_to_string_pair, from);
  if (!tasks) return fail(tasks.error());
  if (auto s = run_sql(conn, "UPDATE issues SET state_id = ?2, updated_at = ?3 WHERE state_id = ?1", from, target,
                       current_time());
      !s)
    return s;
  // Each entry goes under the task's own workspace and carries only the new column id.
  for (const auto& [issue_id, workspace_id] : *tasks) {
    if (auto s = journal_field(conn, workspace_id, "issues", issue_id, "stateId", json::Value(std::string(target)));
        !s)
      return s;
  }
  return {};
}

}  // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when a kind is added. The empty string at the end answers a value outside the listed kinds.
std::string_view default_column_name(StateKind kind) {
  switch (kind) {
    case StateKind::Backlog: return "Later";
    case StateKind::Unstarted: return "To do";
    case StateKind::Started: return "In progress";
    case StateKind::Completed: return "Done";
    case StateKind::Canceled: return "Dropped";
  }
  return "";
}

// Meant for a team that has no columns yet: the first key is made with both ends open, without
// looking at stored positions, and each later key follows the one before, from "Later" through to
// "Dropped". It opens no transaction of its own and stops at the first failure, so the caller's
// transaction has to cover all five inserts.
Result<std::vector<WorkflowState>> insert_default_columns(sqlite::Connection& conn, const Team& team) {
  std::vector<WorkflowState> out;
  std::optional<std::string> previous;
  for (const DefaultColumn& d : kDefaultColumns) {
    auto position = order_key_between(previous, std::nullopt);
    if (!position) return fail(position.error());
    WorkflowState c{new_uuid_v4(), team.id, std::string(default_column_name(d.kind)), d.kind, std::string(d.color),
                    std::move(*position), ""};
    if (auto s = insert_column(conn, c); !s) return fail(s.error());
    // Copied before the next line moves `c` away, since its strings cannot be relied on after the
    // move.
    previous = c.position;
    out.push_back(std::move(c));
  }
  return out;
}

// For callers to whom a missing column is a failure; find_workflow_state reports the same case as
// an empty optional.
Result<WorkflowState> query_workflow_state_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(find_workflow_state(conn, id), sqlite::no_rows_error());
}

Result<std::optional<WorkflowState>> find_workflow_state(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM workflow_states WHERE id = ?1", row_to_workflow_state, id);
}

// Id and team are tested together, so false covers both a column that does not exist and one on
// another team's board.
Result<bool> state_in_team_exists(sqlite::Connection& conn, std::string_view state_id, std::string_view team_id) {
  return exists(conn, "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE id = ?1 AND team_id = ?2)", state_id,
                team_id);
}

// Case is ignored through SQLite's lower(), whose built-in form folds ASCII letters only: "done"
// clashes with "Done", but "é" and "É" count as different. Leaving out `own_id` lets a column
// change the case of its own name, as from "Done" to "DONE".
Result<bool> state_name_taken(sqlite::Connection& conn, std::string_view team_id, std::string_view name,
                              std::string_view own_id) {
  return exists(conn,
                "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE team_id = ?1 AND lower(name) = lower(?2) "
                "AND id <> ?3)",
                team_id, name, own_id);
}

// Only asks that a target was given; delete_column checks that it is a different column on the
// same board. Without a target, a column "Done" with one task gives "Done still has 1 task in it."
// and with three "3 tasks", followed by the request to name a column.
Result<std::string> require_move_target(std::optional<std::string_view> target, std::string_view column_name,
                                        std::int64_t task_count) {
  if (target) return std::string(*target);
  std::string message(column_name);
  message += " still has ";
  message += std::to_string(task_count);
  message += task_count == 1 ? " task" : " tasks";
  message += " in it. Say which column they should move to.";
  return fail(invalid_error(message));
}

Result<std::vector<WorkflowState>> Store::load_columns(std::string_view team_id) const {
  return with_connection(*this, [&](sqlite::Connection& conn) {
    // The id settles ties, so columns that hold equal positions still come back in a fixed order.
    return query_all(conn, "SELECT * FROM workflow_states WHERE team_id = ?1 ORDER BY position, id",
                     row_to_workflow_state, team_id);
  });
}

Result<WorkflowState> Store::create_column(const NewBoardColumn& column) const {
  // The trimmed name is the one compared and stored, so " Done " clashes with "Done". A blank name
  // is refused before a transaction is opened.
  std::string name(trim_white_space(column.name));
  if (name.empty()) return fail(invalid_error(kNeedsName));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    auto workspace_id = require_team_workspace(conn, column.team_id);
    if (!workspace_id) return fail(workspace_id.error());
    // Unlike state_name_taken there is no id to leave out, because the new column does not have
    // one yet.
    auto taken = exists(conn,
                        "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE team_id = ?1 AND lower(name) = lower(?2))",
                        column.team_id, name);
    if (!taken) return fail(taken.error());
    if (*taken) return fail(name_taken_error(name));
    auto position = new_column_position(conn, column.team_id, column.after);
    if (!position) return fail(position.error());

    WorkflowState c{new_uuid_v4(), column.team_id, name, column.kind, column.color, std::move(*position), column.icon};
    if (auto s = insert_column(conn, c); !s) return fail(s.error());
    if (auto s = journal_insert(conn, *workspace_id, kColumnEntity, c.id, workflow_state_to_json_value(c)); !s)
      return fail(s.error());
    return c;
  });
}

// A field passed as none keeps its stored value. The row is read before the first write and again
// after the last, and the journal entry is made from those two states, so a new write has to sit
// between the two reads.
Result<WorkflowState> Store::update_column(std::string_view id, std::optional<std::string_view> name,
                                           std::optional<std::string_view> color,
                                           std::optional<std::string_view> icon,
                                           std::optional<StateKind> kind) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    auto before = find_workflow_state(conn, id);
    if (!before) return fail(before.error());
    if (!*before) return fail(not_found_error("column", id));

    if (name) {
      std::string trimmed(trim_white_space(*name));
      if (trimmed.empty()) return fail(invalid_error(kNeedsName));
      auto taken = state_name_taken(conn, (*before)->team_id, trimmed, id);
      if (!taken) return fail(taken.error());
      if (*taken) return fail(name_taken_error(trimmed));
      if (auto s = run_sql(conn, "UPDATE workflow_states SET name = ?2 WHERE id = ?1", id, trimmed); !s)
        return fail(s.error());
    }
    // Each field given is written on its own, in this order.
    struct Change {
      const char* sql;
      std::optional<std::string_view> value;
    };
    const Change changes[] = {
        {"UPDATE workflow_states SET color = ?2 WHERE id = ?1", color},
        {"UPDATE workflow_states SET icon = ?2 WHERE id = ?1", icon},
        {"UPDATE workflow_states SET kind = ?2 WHERE id = ?1",
         kind ? std::optional<std::string_view>(json::word_of(*kind)) : std::nullopt},
    };
    // The test is for presence, not content: an empty string is still written, so passing "" as
    // the icon clears it.
    for (const Change& c : changes) {
      if (!c.value) continue;
      if (auto s = run_sql(conn, c.sql, id, *c.value); !s) return fail(s.error());
    }

    // Read back rather than patched in memory, so that the journal and the caller both get what
    // the table now holds.
    auto after = find_workflow_state(conn, id);
    if (!after) return fail(after.error());
    if (!*after) return fail(not_found_error("column", id));
    auto workspace_id = require_team_workspace(conn, (*after)->team_id);
    if (!workspace_id) return fail(workspace_id.error());
    if (auto s = journal_update(conn, *workspace_id, kColumnEntity, id, workflow_state_to_json_value(**before),
                                workflow_state_to_json_value(**after));
        !s)
      return fail(s.error());
    return std::move(**after);
  });
}

// `after` names the column that should come before this one and `before` the one that should
// follow. A side left out stays open and is not looked up, unlike in new_column_position. Only the
// moved row gets a new key; the other columns keep theirs.
Result<WorkflowState> Store::move_column(std::string_view id, std::optional<std::string_view> after,
                                         std::optional<std::string_view> before) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    auto column = TRY(find_workflow_state(conn, id));
    if (!column) return fail(not_found_error("column", id));
    // Neighbours come from the column's own board only.
    auto lower = TRY(neighbour_position(conn, column->team_id, after));
    auto upper = TRY(neighbour_position(conn, column->team_id, before));
    column->position = TRY(order_key_between(lower, upper));
    TRY(run_sql(conn, "UPDATE workflow_states SET position = ?2 WHERE id = ?1", id, column->position));
    auto workspace_id = TRY(require_team_workspace(conn, column->team_id));
    TRY(journal_field(conn, workspace_id, kColumnEntity, id, "position", json::Value(column->position)));
    return std::move(*column);
  });
}

Status Store::delete_column(std::string_view id, std::optional<std::string_view> move_to) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Status {
    auto column = find_workflow_state(conn, id);
    if (!column) return fail(column.error());
    if (!*column) return fail(not_found_error("column", id));
    // A reference into `column`, which must stay alive and unmoved until the end of the body.
    const WorkflowState& c = **column;

    // Counts the team's other columns. For a board with a single column this is 0 and the delete
    // is refused, even when the column is empty or a target was given.
    auto others = query_first(conn, "SELECT count(*) FROM workflow_states WHERE team_id = ?1 AND id <> ?2",
                              integer_column, c.team_id, id);
    if (!others) return fail(others.error());
    if (others->value_or(0) == 0)
      return fail(invalid_error("That is the last column. A board needs somewhere to put work."));

    auto count = count_issues_in_state(conn, id);
    if (!count) return fail(count.error());
    // `move_to` matters only when there are tasks to move. For an empty column it is ignored,
    // whatever it names.
    if (*count > 0) {
      auto target = require_move_target(move_to, c.name, *count);
      if (!target) return fail(target.error());
      // Tested before the board check, which the column itself would pass, being on its own board.
      if (*target == id) return fail(invalid_error("A column cannot move its tasks to itself."));
      auto same_board = state_in_team_exists(conn, *target, c.team_id);
      if (!same_board) return fail(same_board.error());
      if (!*same_board) return fail(invalid_error("Tasks can only move to a column on the same board."));
      // The tasks have to leave before the row is deleted, or they would point at a column that is
      // gone.
      if (auto s = move_column_tasks(conn, id, *target); !s) return s;
    }

    auto workspace_id = require_team_workspace(conn, c.team_id);
    if (!workspace_id) return fail(workspace_id.error());
    if (auto s = record_delete_op(conn, *workspace_id, kColumnEntity, id); !s) return s;
    return run_sql(conn, "DELETE FROM workflow_states WHERE id = ?1", id);
  });
}

}  // namespace wenlo
