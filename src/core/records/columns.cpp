// Board columns: the defaults of a new team, adding, changing, moving and
// deleting columns. Every write is journalled under "workflow_states" with
// the workspace of the column's team.
#include "core/records/columns.hpp"

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/position/order_key.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/replica/column_heirs.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kColumnEntity = "workflow_states";
constexpr const char* kColumnNeedsName = "A column needs a name.";

// Carries no name; insert_default_columns takes that from default_column_name, keyed by the kind.
struct DefaultColumn {
  StateKind kind;
  std::string_view color;
};

// The order here is the order on a new board, as each column is placed after the one before it.
constexpr DefaultColumn kDefaultColumns[] = {
    {StateKind::Backlog, "#8b949e"},   {StateKind::Unstarted, "#6b7280"}, {StateKind::Started, "#f2c94c"},
    {StateKind::Completed, "#22c55e"}, {StateKind::Canceled, "#ef4444"},
};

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
  // EXISTS gives one row holding 0 or 1, so the fallback only unwraps the optional.
  auto found = TRY(query_first(conn, sql, bool_column, args...));
  return found.value_or(false);
}

Status insert_column(sqlite::Connection& conn, const WorkflowState& c) { return insert_row(conn, c); }

// The position of a neighbour named for a column of the team: NotFound
// "column" when it is missing or on another team's board; none when no
// neighbour is named.
Result<std::optional<std::string>> neighbour_position(sqlite::Connection& conn, std::string_view team_id,
                                                      std::optional<std::string_view> id) {
  // Keeps "no neighbour named" apart from "neighbour not found": the first is an empty success
  // that leaves that side open, the second an error. A caller that passes an id can therefore
  // dereference a successful result.
  if (!id) return std::optional<std::string>();
  auto position = TRY(query_state_position_in_team(conn, *id, team_id));
  if (!position) return fail(not_found_error("column", *id));
  return position;
}

// The key of a new column: after `after` (a column of the team) and before
// the column that follows it, or after the team's last column.
Result<std::string> new_column_position(sqlite::Connection& conn, std::string_view team_id,
                                        const std::optional<std::string>& after) {
  // Without `after` the key is open above, which puts the column at the end.
  if (!after) {
    auto last = TRY(query_last_state_position(conn, team_id));
    return order_key_between(last, std::nullopt);
  }
  // `lower` holds a value here because an id was given. On a board A, B, a column added after A
  // gets a key between theirs, so neither existing row has to be rewritten; after B there is no
  // next key and the upper side is open.
  auto lower = TRY(neighbour_position(conn, team_id, *after));
  auto upper = TRY(query_next_state_position(conn, team_id, *lower));
  return order_key_between(lower, upper);
}

// Every task of the column goes to `target`, each journalled with its new column.
// Each task moves as a move to that column would: into a finished column it
// keeps its completion time or takes now, anywhere else it loses it.
Status move_column_tasks(sqlite::Connection& conn, std::string_view from, std::string_view target,
                         std::string_view team_id, Timestamp now) {
  // Looked up once for all tasks, and it also makes the call fail before any task changes if the
  // target is not on this team's board.
  const StateKind kind = TRY(require_team_state(conn, target, team_id));
  // The whole list is read first because the updates below change state_id, the very column this
  // query filters on.
  auto tasks =
      TRY(query_all(conn, "SELECT id, workspace_id FROM issues WHERE state_id = ?1", row_to_string_pair, from));
  for (const auto& [issue_id, workspace_id] : tasks) {
    // The old completion time has to be read before the update overwrites it; it decides the new
    // one and is the old side of the journal entry. An open task moved to a Completed column gets
    // `now`, and a finished one moved to a Started column ends with none.
    auto had = TRY(query_completed_at(conn, issue_id));
    auto completed = completion_time(kind, had, now);
    TRY(run_sql(conn, "UPDATE issues SET state_id = ?2, completed_at = ?3, updated_at = ?4 WHERE id = ?1", issue_id,
                target, completed, now));
    // Builds both sides of the entry with the same two keys, so old and new values line up.
    // updated_at is written to the row but is not among the journalled fields.
    auto fields = [](std::string_view state_id, const std::optional<Timestamp>& completed_at) {
      return json::Value::object({{"stateId", std::string(state_id)}, {"completedAt", json::to_value(completed_at)}});
    };
    TRY(journal_update(conn, workspace_id, "issues", issue_id, fields(from, had), fields(target, completed)));
  }
  return {};
}

}  // namespace

std::string_view default_column_name(StateKind kind) {
  // There is no default case, so a compiler that checks switches over enums can point here when a
  // kind is added. The empty text after the switch is reached only by a value outside the listed
  // kinds.
  switch (kind) {
    case StateKind::Backlog: return "Later";
    case StateKind::Unstarted: return "To do";
    case StateKind::Started: return "In progress";
    case StateKind::Completed: return "Done";
    case StateKind::Canceled: return "Dropped";
  }
  return "";
}

// Runs on the caller's connection and writes the rows without journalling them; the columns are
// returned in board order for the caller to use.
Result<std::vector<WorkflowState>> insert_default_columns(sqlite::Connection& conn, const Team& team) {
  std::vector<WorkflowState> out;
  std::optional<std::string> previous;
  for (const DefaultColumn& d : kDefaultColumns) {
    // On the first round `previous` is empty and both sides are open; after that each key follows
    // the one just made.
    auto position = TRY(order_key_between(previous, std::nullopt));
    WorkflowState c{
        new_uuid_v4(),       team.id, std::string(default_column_name(d.kind)), d.kind, std::string(d.color),
        std::move(position), ""};
    TRY(insert_column(conn, c));
    // Copied before `c` is moved into the list, as the move may leave its position empty.
    previous = c.position;
    out.push_back(std::move(c));
  }
  return out;
}

// Turns a missing row into the no-rows error, while find_workflow_state returns an empty optional
// so that its callers can word their own.
Result<WorkflowState> query_workflow_state_by_id(sqlite::Connection& conn, std::string_view id) {
  return require_row(find_workflow_state(conn, id), sqlite::no_rows_error());
}

Result<std::optional<WorkflowState>> find_workflow_state(sqlite::Connection& conn, std::string_view id) {
  return query_first(conn, "SELECT * FROM workflow_states WHERE id = ?1", row_to_workflow_state, id);
}

Result<bool> state_in_team_exists(sqlite::Connection& conn, std::string_view state_id, std::string_view team_id) {
  return exists(conn, "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE id = ?1 AND team_id = ?2)", state_id,
                team_id);
}

// Leaving out `own_id` lets a column keep its name or change only its case, such as "done" to
// "Done". SQLite's built-in lower() folds ASCII letters only, so names differing in the case of an
// accented letter count as different.
Result<bool> state_name_taken(sqlite::Connection& conn, std::string_view team_id, std::string_view name,
                              std::string_view own_id) {
  return exists(conn,
                "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE team_id = ?1 AND lower(name) = lower(?2) "
                "AND id <> ?3)",
                team_id, name, own_id);
}

// Asks for a target only by failing: a given one is returned unchecked, and delete_column then
// tests that it is another column on the same board. With "Done" and a count of 1 the message
// starts "Done still has 1 task in it."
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

Result<std::vector<WorkflowState>> load_columns(const Store& store, std::string_view team_id) {
  return load_all(store, "SELECT * FROM workflow_states WHERE team_id = ?1 ORDER BY position, id",
                  row_to_workflow_state, team_id);
}

Result<WorkflowState> create_column(const Store& store, const NewBoardColumn& column) {
  // Trimmed first, so a name of white space alone is refused and the duplicate test compares the
  // text that will be stored.
  std::string name(trim_white_space(column.name));
  if (name.empty()) return fail(invalid_error(kColumnNeedsName));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    auto workspace_id = TRY(require_team_workspace(conn, column.team_id));
    // The same test as state_name_taken, without the exception for the column's own id, since it
    // has none yet. It shares the transaction with the insert, so the answer still holds when the
    // row is written.
    auto taken =
        TRY(exists(conn, "SELECT EXISTS(SELECT 1 FROM workflow_states WHERE team_id = ?1 AND lower(name) = lower(?2))",
                   column.team_id, name));
    if (taken) return fail(name_taken_error(name));
    auto position = TRY(new_column_position(conn, column.team_id, column.after));

    WorkflowState c{new_uuid_v4(), column.team_id, name, column.kind, column.color, std::move(position), column.icon};
    TRY(insert_column(conn, c));
    TRY(journal_insert(conn, workspace_id, kColumnEntity, c.id, json::to_value(c)));
    return c;
  });
}

Result<WorkflowState> update_column(const Store& store, std::string_view id, std::optional<std::string_view> name,
                                    std::optional<std::string_view> color, std::optional<std::string_view> icon,
                                    std::optional<StateKind> kind) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    // The row as it was, kept as the old side of the journal entry, so it must be read before the
    // first update.
    auto before = TRY(find_workflow_state(conn, id));
    if (!before) return fail(not_found_error("column", id));

    // An absent field is left alone, but one given as empty text is a value: an empty name is
    // refused, while an empty color or icon is written.
    if (name) {
      std::string trimmed(trim_white_space(*name));
      if (trimmed.empty()) return fail(invalid_error(kColumnNeedsName));
      auto taken = TRY(state_name_taken(conn, before->team_id, trimmed, id));
      if (taken) return fail(name_taken_error(trimmed));
      TRY(run_sql(conn, "UPDATE workflow_states SET name = ?2 WHERE id = ?1", id, trimmed));
    }
    // Each field given is written on its own, in this order.
    struct Change {
      const char* sql;
      std::optional<std::string_view> value;
    };
    // Kind is stored as its JSON word. Only the column's row changes; its tasks are not visited,
    // so their completion times stay as they were.
    const Change changes[] = {
        {"UPDATE workflow_states SET color = ?2 WHERE id = ?1", color},
        {"UPDATE workflow_states SET icon = ?2 WHERE id = ?1", icon},
        {"UPDATE workflow_states SET kind = ?2 WHERE id = ?1",
         kind ? std::optional<std::string_view>(json::word_of(*kind)) : std::nullopt},
    };
    for (const Change& c : changes) {
      if (!c.value) continue;
      TRY(run_sql(conn, c.sql, id, *c.value));
    }

    // Read again so that the journal and the caller get what the row now holds after all the
    // separate updates.
    auto after = TRY(find_workflow_state(conn, id));
    if (!after) return fail(not_found_error("column", id));
    auto workspace_id = TRY(require_team_workspace(conn, after->team_id));
    TRY(journal_update(conn, workspace_id, kColumnEntity, id, json::to_value(*before),
                       json::to_value(*after)));
    return std::move(*after);
  });
}

Result<WorkflowState> move_column(const Store& store, std::string_view id, std::optional<std::string_view> after,
                                  std::optional<std::string_view> before) {
  // `after` names the column to its left and `before` the one to its right. To put C between A and
  // B, pass A and B: C gets a key between theirs and no other row changes. A side not named stays
  // open.
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkflowState> {
    auto column = TRY(find_workflow_state(conn, id));
    if (!column) return fail(not_found_error("column", id));
    // Neighbours come from the column's own board only.
    auto lower = TRY(neighbour_position(conn, column->team_id, after));
    auto upper = TRY(neighbour_position(conn, column->team_id, before));
    column->position = TRY(order_key_between(lower, upper));
    TRY(run_sql(conn, "UPDATE workflow_states SET position = ?2 WHERE id = ?1", id, column->position));
    auto workspace_id = TRY(require_team_workspace(conn, column->team_id));
    // Only the position is journalled, so this entry says nothing about the column's name, color,
    // icon or kind.
    TRY(journal_field(conn, workspace_id, kColumnEntity, id, "position", json::Value(column->position)));
    return std::move(*column);
  });
}

Status delete_column(const Store& store, std::string_view id, std::optional<std::string_view> move_to) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto column = TRY(find_workflow_state(conn, id));
    if (!column) return fail(not_found_error("column", id));
    const WorkflowState& c = *column;

    // Counts the team's other columns. Zero refuses the deletion even when this column is empty.
    auto others = TRY(query_first(conn, "SELECT count(*) FROM workflow_states WHERE team_id = ?1 AND id <> ?2",
                                  integer_column, c.team_id, id));
    if (others.value_or(0) == 0)
      return fail(invalid_error("That is the last column. A board needs somewhere to put work."));

    auto count = TRY(count_issues_in_state(conn, id));
    // The column recorded as successor in the delete entry. It is the checked target when there
    // are tasks to move, a usable `move_to` when there are none, and otherwise whatever
    // nearest_column finds.
    std::optional<std::string> heir;
    if (count > 0) {
      auto target = TRY(require_move_target(move_to, c.name, count));
      // Must be tested separately, because the column being deleted would pass the same-board test
      // that follows.
      if (target == id) return fail(invalid_error("A column cannot move its tasks to itself."));
      auto same_board = TRY(state_in_team_exists(conn, target, c.team_id));
      if (!same_board) return fail(invalid_error("Tasks can only move to a column on the same board."));
      // Tasks leave before the column's row is deleted, so none is left pointing at a missing
      // column, and each move is journalled ahead of the deletion.
      TRY(move_column_tasks(conn, id, target, c.team_id, store.now()));
      heir = std::move(target);
    } else if (move_to && *move_to != id && TRY(state_in_team_exists(conn, *move_to, c.team_id))) {
      // With no tasks at stake, a `move_to` that is this column or belongs to another board is
      // passed over instead of reported, and the nearest column is used.
      heir = std::string(*move_to);
    } else {
      heir = TRY(nearest_column(conn, c.team_id, id, json::word_of(c.kind)));
    }

    // Tasks filed or moved into the column elsewhere meanwhile follow the rest.
    auto workspace_id = TRY(require_team_workspace(conn, c.team_id));
    // The journal entry and the row's removal share one transaction, so neither is kept without
    // the other.
    TRY(record_delete_op(conn, workspace_id, kColumnEntity, id, heir));
    return run_sql(conn, "DELETE FROM workflow_states WHERE id = ?1", id);
  });
}

}  // namespace wenlo
